# HORIZON.EXE: the demo core, its math and the DOS seam, linked into one flat
# 32-bit image behind our real-mode loader, with the data files appended as
# the program's archive. scripts/build-dos runs it:
#   make -f src/dos/dos.mk OUT=build/dos MKARCHIVE=... DATA="module.mxm ball.raw" build/dos/HORIZON.EXE
# build/dos/PROBE.EXE is the extender's test program, build/dos/BENCH.EXE the
# parts' frames timed in DOSBox (scripts/count-i486 --dosbox).
OUT ?= build/dos
MKARCHIVE ?=
DATA ?=
CXX := g++
NASM := nasm
LD := ld
OBJCOPY := objcopy
MUSL := /usr/lib/i386-linux-musl/libc.a


include src/dos/codegen.mk
include src/core.mk
CXXFLAGS := $(I486_CODEGEN) -std=c++20 -fno-asynchronous-unwind-tables -fno-unwind-tables \
  -fno-builtin-printf -Wall -Wextra -Isrc -Ibench -idirafter /usr/include/x86_64-linux-gnu -MMD -MP
LDFLAGS := -m elf_i386 -nostdlib -z noexecstack --no-warn-rwx-segments -T src/dos/image.ld --gc-sections

EXTENDER_SRC := src/dos/extender.cpp
EXTENDER_OBJ := $(EXTENDER_SRC:%.cpp=$(OUT)/obj/%.o) $(OUT)/obj/pm.o

$(OUT)/obj/%.o: %.cpp src/dos/dos.mk src/dos/codegen.mk
	@mkdir -p $(dir $@)
	$(CXX) $(CXXFLAGS) -ffunction-sections -fdata-sections -c $< -o $@

$(OUT)/obj/pm.o: src/dos/pm.asm src/dos/dos.mk
	@mkdir -p $(dir $@)
	$(NASM) -f elf32 -o $@ $<

$(OUT)/stub.bin: src/dos/stub.asm
	@mkdir -p $(dir $@)
	$(NASM) -f bin -o $@ $<

# An image: ELF for the checks (symbols, disassembly), then the flat bytes.
# No instruction beyond the i486's may be in it: DOSBox 0.74 and the period
# PCs raise #UD on cmov, fcomi, long nops, endbr32 and the like.
P6_OPCODES := \s(cmov[a-z]*|fcmov[a-z]*|f[u]?comip?|endbr32|nop[wl]|rdtsc|sysenter|cpuid)\s
$(OUT)/%.elf:
	$(LD) $(LDFLAGS) -o $@.part $(filter %.o,$^) $(MUSL)
	@if objdump -d $@.part | grep -E '$(P6_OPCODES)' | head -5 | grep .; then \
	  echo "$@: instructions an i486 does not have (above)" >&2; rm -f $@.part; exit 1; fi
	mv $@.part $@

$(OUT)/%.img: $(OUT)/%.elf
	$(OBJCOPY) -O binary $< $@

$(OUT)/PROBE.EXE: $(OUT)/stub.bin $(OUT)/PROBE.img
	cat $^ > $@.part && mv $@.part $@

$(OUT)/HORIZON.EXE: $(OUT)/stub.bin $(OUT)/HORIZON.img $(DATA)
	cat $(OUT)/stub.bin $(OUT)/HORIZON.img > $@.part
	$(if $(DATA),$(MKARCHIVE) $@.part $(DATA))
	mv $@.part $@

PROBE_OBJ := $(OUT)/obj/tests/dos/extender_probe.o
$(OUT)/PROBE.elf: $(EXTENDER_OBJ) $(PROBE_OBJ)

-include $(shell find $(OUT)/obj -name '*.d' 2>/dev/null)
.SECONDARY:

# The program: the same core sources as the native build, its math, the seam
# and the extender.
CORE_SRC := $(HORIZON_CORE_SRC)
HORIZON_SRC := $(CORE_SRC) src/dos/pc_dos.cpp src/dos/main.cpp src/dos/divide64.cpp src/dos/gus_probe.cpp
HORIZON_OBJ := $(HORIZON_SRC:%.cpp=$(OUT)/obj/%.o)
$(OUT)/HORIZON.elf: $(EXTENDER_OBJ) $(HORIZON_OBJ)

# BENCH.EXE: the parts' frames timed by the timer chip, for the DOSBox side
# of scripts/count-i486; it carries the data files for its /MUSIC.
BENCH_SRC := $(CORE_SRC) src/dos/pc_dos.cpp src/dos/divide64.cpp src/dos/gus_probe.cpp \
  bench/i486/part_frames.cpp bench/i486/dos_bench_main.cpp
BENCH_OBJ := $(BENCH_SRC:%.cpp=$(OUT)/obj/%.o)
$(OUT)/BENCH.elf: $(EXTENDER_OBJ) $(BENCH_OBJ)

$(OUT)/BENCH.EXE: $(OUT)/stub.bin $(OUT)/BENCH.img $(DATA)
	cat $(OUT)/stub.bin $(OUT)/BENCH.img > $@.part
	$(if $(DATA),$(MKARCHIVE) $@.part $(DATA))
	mv $@.part $@

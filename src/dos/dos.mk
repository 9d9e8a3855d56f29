# HORIZON.EXE: the demo core, its math and the DOS seam, linked into one flat
# 32-bit image behind our real-mode loader. Run through scripts/build-dos:
#   make -f src/dos/dos.mk OUT=build/dos [HORIZON=1] [PROBE=1]
OUT ?= build/dos
CXX := g++
NASM := nasm
LD := ld
OBJCOPY := objcopy
MUSL := /usr/lib/i386-linux-musl/libc.a
LIBGCC := $(shell $(CXX) -m32 -print-libgcc-file-name)

# i486 code only: DOSBox and the period PCs raise #UD on P6 instructions.
CXXFLAGS := -m32 -march=i486 -O2 -std=c++20 -ffreestanding -fno-exceptions -fno-rtti \
  -fno-threadsafe-statics -fno-pic -fno-pie -fno-stack-protector -fcf-protection=none \
  -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-builtin-printf \
  -Wall -Wextra -Isrc -MMD -MP $(EXTRA_CXXFLAGS)
LDFLAGS := -m elf_i386 -nostdlib -z noexecstack --no-warn-rwx-segments -T src/dos/image.ld --gc-sections

EXTENDER_SRC := src/dos/extender.cpp
EXTENDER_OBJ := $(EXTENDER_SRC:%.cpp=$(OUT)/obj/%.o) $(OUT)/obj/pm.o

$(OUT)/obj/%.o: %.cpp
	@mkdir -p $(dir $@)
	$(CXX) $(CXXFLAGS) -ffunction-sections -fdata-sections -c $< -o $@

$(OUT)/obj/pm.o: src/dos/pm.asm
	@mkdir -p $(dir $@)
	$(NASM) -f elf32 -o $@ $<

$(OUT)/stub.bin: src/dos/stub.asm
	@mkdir -p $(dir $@)
	$(NASM) -f bin -o $@ $<

# An image: ELF for the checks (symbols, disassembly), then the flat bytes.
$(OUT)/%.elf:
	$(LD) $(LDFLAGS) -o $@ $(filter %.o,$^) $(MUSL) $(LIBGCC)

$(OUT)/%.img: $(OUT)/%.elf
	$(OBJCOPY) -O binary $< $@

$(OUT)/%.EXE: $(OUT)/stub.bin $(OUT)/%.img
	cat $^ > $@.part && mv $@.part $@

PROBE_OBJ := $(OUT)/obj/tests/dos/extender_probe.o
$(OUT)/PROBE.elf: $(EXTENDER_OBJ) $(PROBE_OBJ)

-include $(shell find $(OUT)/obj -name '*.d' 2>/dev/null)
.SECONDARY:

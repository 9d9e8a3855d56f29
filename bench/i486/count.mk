# The i486 instruction counter: a 32-bit Linux program from the core's own
# sources, compiled as HORIZON.EXE compiles them (src/dos/codegen.mk) and with
# the string routines it links (musl's i386 memcpy, memset, memmove), so that
# callgrind counts the instructions the DOS program runs. The virtual PC only
# links in (nothing it has is counted). scripts/count-i486 builds and runs it:
#   make -f bench/i486/count.mk OUT=build/i486 build/i486/count_i486
OUT ?= build/i486
CXX := g++
MUSL := /usr/lib/i386-linux-musl/libc.a
include src/dos/codegen.mk
include src/core.mk
REFERENCE ?=
DEFINES := $(if $(REFERENCE),-DHORIZON_REFERENCE=1)
# The core as on DOS; the virtual PC, the stand-in cycle and the driver as
# host code (exceptions and RTTI where they use them), all 32-bit i486. The
# kernel headers of a 32-bit build are the 64-bit ones (Debian installs no
# i386 asm/ with libc6-dev-i386), as in dos.mk.
CORE_FLAGS := $(I486_CODEGEN) -std=c++20 -g $(DEFINES) -Wall -Wextra -Isrc -I. -Ibench -idirafter /usr/include/x86_64-linux-gnu -MMD -MP
HOST_FLAGS := -m32 -march=i486 -O2 -std=c++20 -g $(DEFINES) -Wall -Wextra -Isrc -I. -Ibench -idirafter /usr/include/x86_64-linux-gnu -MMD -MP

CORE_SRC := $(HORIZON_CORE_SRC) \
  support/arena.cpp bench/i486/part_frames.cpp bench/i486/count_main.cpp
PLATFORM_SRC := $(wildcard src/platform/*.cpp src/platform/*/*.cpp)
CORE_OBJ := $(CORE_SRC:%.cpp=$(OUT)/obj/%.o)
PLATFORM_OBJ := $(PLATFORM_SRC:%.cpp=$(OUT)/obj/%.o)
STRING_OBJ := $(OUT)/obj/musl/memcpy.lo $(OUT)/obj/musl/memset.lo $(OUT)/obj/musl/memmove.lo

$(CORE_OBJ): $(OUT)/obj/%.o: %.cpp bench/i486/count.mk src/dos/codegen.mk
	@mkdir -p $(dir $@)
	$(CXX) $(CORE_FLAGS) -c $< -o $@

$(PLATFORM_OBJ): $(OUT)/obj/%.o: %.cpp bench/i486/count.mk
	@mkdir -p $(dir $@)
	$(CXX) $(HOST_FLAGS) -c $< -o $@

$(STRING_OBJ): $(MUSL)
	@mkdir -p $(dir $@)
	cd $(dir $@) && ar x $(MUSL) $(notdir $@)

$(OUT)/count_i486: $(CORE_OBJ) $(PLATFORM_OBJ) $(STRING_OBJ)
	$(CXX) -m32 -no-pie -o $@ $^

-include $(shell find $(OUT)/obj -name '*.d' 2>/dev/null)

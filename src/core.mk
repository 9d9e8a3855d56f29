# The demo core's folders under src/, the one list that CMakeLists.txt, the
# DOS program's make file (src/dos/dos.mk), the i486 instruction counter
# (bench/i486/count.mk) and scripts/check-include-graph read. A folder named
# here is compiled as the core everywhere: freestanding, with no host headers.
HORIZON_CORE_DIRS := framework demo video music precalc parts engine3d data math
HORIZON_CORE_SRC := $(wildcard $(HORIZON_CORE_DIRS:%=src/%/*.cpp))

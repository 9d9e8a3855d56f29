# The code generation of HORIZON.EXE's compiled code, shared by src/dos/dos.mk
# and the i486 instruction counter (bench/i486/count.mk), so that the counter
# counts the instructions the DOS program runs. i486 code only: DOSBox and the
# period PCs raise #UD on P6 instructions. EXTRA_CXXFLAGS tries other options
# on both.
I486_CODEGEN := -m32 -march=i486 -O2 -fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-pic -fno-pie \
  -fno-stack-protector -fcf-protection=none -fno-math-errno $(EXTRA_CXXFLAGS)

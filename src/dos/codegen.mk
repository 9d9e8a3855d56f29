# The code generation of HORIZON.EXE's compiled code, shared by src/dos/dos.mk
# and the i486 instruction counter (bench/i486/count.mk), so that the counter
# counts the instructions the DOS program runs. i486 code only: DOSBox and the
# period PCs raise #UD on P6 instructions (-march=i486 keeps to its set).
# DOSBox charges a cycle an instruction, so the tuning is the one that gives
# the fewest (scripts/count-i486, --cflags tries others): the Pentium Pro's
# (movzx in place of xor and byte-move pairs) with unrolled loops, 6-29 % fewer
# in the parts' frames than -O2 alone; block copies as rep movsd.
# EXTRA_CXXFLAGS adds options to both.
I486_CODEGEN := -m32 -march=i486 -mtune=pentiumpro -O2 -funroll-loops -mstringop-strategy=rep_4byte \
  -fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-pic -fno-pie -fno-stack-protector -fcf-protection=none \
  -fno-math-errno $(EXTRA_CXXFLAGS)

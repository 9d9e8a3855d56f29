// Prints the maths digest and the tables digest, 16 hex digits each, computed on the x87 set to 53-bit
// precision, as the DOS build runs it.
#include <cstdio>

#include "x87/math_digest.h"

int main() {
#if defined(__i386__)
  unsigned short cw;
  asm volatile("fnstcw %0" : "=m"(cw));
  cw = static_cast<unsigned short>((cw & ~0x300) | 0x200);  // precision control: 53 bits
  asm volatile("fldcw %0" : : "m"(cw));
#endif
  std::printf("%016llx %016llx\n", static_cast<unsigned long long>(x87check::MathDigest()),
              static_cast<unsigned long long>(x87check::TableDigest()));
  return 0;
}

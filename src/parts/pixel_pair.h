// Two RGB565 pixels packed in 32 bits (the first in the low half), for the
// tunnel loops of CPUs without a vector unit.
#pragma once
#include <cstdint>

namespace parts {

// AddSaturate of both pixels at once. The fields' sums below their top bits
// cannot leave the field; each top bit's carry is the majority of the two
// top bits and the carry into it; a field that carries out is filled with
// ones. The high pixel's red carries out of the word: 2^32 - 2^27 modulo
// 2^32 still fills bits 27..31.
inline uint32_t AddSaturatePair(uint32_t a, uint32_t b) {
  constexpr uint32_t kTop = 0x84108410u;
  const uint32_t low = (a & ~kTop) + (b & ~kTop);
  const uint32_t both = a & b;
  const uint32_t odd = a ^ b;
  const uint32_t carry = (both | ((odd | both) & low)) & kTop;
  const uint32_t sum = low ^ (odd & kTop);
  return sum | (carry + carry - ((carry & 0x80108010u) >> 4) - ((carry & 0x04000400u) >> 5));
}

}  // namespace parts

// RGB565 helpers shared by every picture routine.
// Pixel: red bits 15-11, green 10-5, blue 4-0; 0 is black (and transparent in sprites).
#pragma once
#include <cstdint>

namespace precalc {

// Adds the three fields separately, clamping red and blue at 31 and green at 63.
inline uint16_t AddSaturate(uint16_t a, uint16_t b) {
  uint32_t r = (a >> 11) + (b >> 11);
  uint32_t g = ((a >> 5) & 63) + ((b >> 5) & 63);
  uint32_t bl = (a & 31) + (b & 31);
  if (r > 31) r = 31;
  if (g > 63) g = 63;
  if (bl > 31) bl = 31;
  return static_cast<uint16_t>((r << 11) | (g << 5) | bl);
}

// ((a AND 0xF7DE) + (b AND 0xF7DE)) / 2: the lowest bit of each field is dropped first.
inline uint16_t AverageMix(uint16_t a, uint16_t b) {
  return static_cast<uint16_t>(((a & 0xF7DEu) + (b & 0xF7DEu)) >> 1);
}

// AddSaturate and AverageMix of two pixels at once, one in each half of a
// 32-bit word: for machines without a vector unit.
inline uint32_t AddSaturatePair(uint32_t a, uint32_t b) {
  // The fields' sums below their top bits cannot leave the field; the top
  // bit's carry is the majority of the two top bits and the carry into it.
  // A field that carries out is filled with ones (top - lowest + top; the
  // sum over the fields wraps for the high pixel's red alone, modulo 2^32).
  constexpr uint32_t kTop = 0x84108410u;
  const uint32_t low = (a & ~kTop) + (b & ~kTop);
  const uint32_t carry = ((a & b) | ((a | b) & low)) & kTop;
  const uint32_t fill = carry + carry - (((carry >> 4) & 0x08010801u) | ((carry >> 5) & 0x00200020u));
  return (low ^ ((a ^ b) & kTop)) | fill;
}
#if defined(__i386__)
// AddSaturatePair in i486 assembly, for the loops written out in it: a and b
// (asm operands of those names) hold the pairs, x receives the sum, a, b and y
// are spoiled. The fill is 2 carry - carry / 16 (right for the five-bit
// fields) with the green fields' lowest bits ORed apart: 22 instructions.
#define HORIZON_ADD_SATURATE_PAIR_I386 \
  "movl %[a], %[x]\n\t"                                      \
  "andl $0x7BEF7BEF, %[x]\n\t"                               \
  "movl %[b], %[y]\n\t"                                      \
  "andl $0x7BEF7BEF, %[y]\n\t"                               \
  "addl %[y], %[x]\n\t" /* low */                            \
  "movl %[a], %[y]\n\t"                                      \
  "andl %[b], %[y]\n\t" /* both */                           \
  "xorl %[b], %[a]\n\t" /* odd */                            \
  "movl %[a], %[b]\n\t"                                      \
  "andl %[x], %[b]\n\t"                                      \
  "orl %[b], %[y]\n\t"                                       \
  "andl $0x84108410, %[y]\n\t" /* carry */                   \
  "andl $0x84108410, %[a]\n\t"                               \
  "xorl %[a], %[x]\n\t" /* sum */                            \
  "leal (%[y],%[y]), %[a]\n\t"                               \
  "movl %[y], %[b]\n\t"                                      \
  "shrl $4, %[b]\n\t"                                        \
  "subl %[b], %[a]\n\t"                                      \
  "orl %[a], %[x]\n\t"                                       \
  "andl $0x04000400, %[y]\n\t"                               \
  "shrl $5, %[y]\n\t"                                        \
  "orl %[y], %[x]\n\t"
// The same sum with the pixel pair read from memory (mem, an asm operand
// string such as "4(%[p])", read twice) and a, b, x, y as above: 17
// instructions. The plain sum S = a + b carries across the fields; a ^ b ^ S
// gives the carries into each field's lowest bit (K), and the carry out of
// the word the high red. A field whose own carry out is set is filled with
// ones (its sum is 2^w - 1 or more); K taken from S with the fills ORed in
// first cannot borrow out of a filled field, and the fills ORed in again.
#define HORIZON_ADD_SATURATE_PAIR_FROM_MEMORY_I386(mem)        \
  "movl %[a], %[x]\n\t"                                      \
  "addl " mem ", %[x]\n\t"      /* S, carry out of the high red */ \
  "sbbl %[y], %[y]\n\t"                                      \
  "xorl %[x], %[a]\n\t"                                      \
  "xorl " mem ", %[a]\n\t"                                   \
  "andl $0x08210820, %[a]\n\t"  /* K */                      \
  "andl $0xF8000000, %[y]\n\t"  /* the high red's fill */    \
  "movl %[a], %[b]\n\t"                                      \
  "shrl $5, %[b]\n\t"                                        \
  "addl %[a], %[y]\n\t"                                      \
  "subl %[b], %[y]\n\t"         /* + K - K / 32 */           \
  "shrl $1, %[b]\n\t"                                        \
  "andl $0x00200020, %[b]\n\t"                               \
  "orl %[b], %[y]\n\t"          /* the greens' lowest bits */ \
  "orl %[y], %[x]\n\t"                                       \
  "subl %[a], %[x]\n\t"                                      \
  "orl %[y], %[x]\n\t"
#endif
inline uint32_t AverageMixPair(uint32_t a, uint32_t b) {
  // Both masked halves are even, so halving each before the sum loses
  // nothing and moves no bit across the halves; the sum stays in each half.
  return ((a & 0xF7DEF7DEu) >> 1) + ((b & 0xF7DEF7DEu) >> 1);
}

// A palette entry of three 6-bit values; odd low bits of red and blue are lost.
inline uint16_t PaletteToPixel(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint16_t>(((r >> 1) << 11) | (g << 5) | (b >> 1));
}

}  // namespace precalc

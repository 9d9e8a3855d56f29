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

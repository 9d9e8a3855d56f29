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

// A palette entry of three 6-bit values; odd low bits of red and blue are lost.
inline uint16_t PaletteToPixel(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint16_t>(((r >> 1) << 11) | (g << 5) | (b >> 1));
}

}  // namespace precalc

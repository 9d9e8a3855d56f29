#include "precalc/spread_sums.h"

#include <algorithm>
#include <cstring>

namespace precalc {
namespace {

// SpreadPixel as the sum of its low byte's part and its high byte's.
struct SpreadBytes {
  uint32_t low[256] = {}, high[256] = {};
  constexpr SpreadBytes() {
    for (uint32_t x = 0; x < 256; ++x) {
      low[x] = SpreadPixel(static_cast<uint16_t>(x));
      high[x] = SpreadPixel(static_cast<uint16_t>(x << 8));
    }
  }
};
constexpr SpreadBytes kSpread;

}  // namespace

void SpreadPixels(const uint16_t* pixels, uint32_t* spread, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) spread[i] = kSpread.low[pixels[i] & 0xFFu] + kSpread.high[pixels[i] >> 8];
}

// By rows of 64 blues: a row's first 32 blues are its red and green plus the
// blue, the other 32 plus 31; the greens from 64 and the reds from 32 repeat
// the last ones.
void FillSaturatedSums(uint16_t* sums) {
  constexpr uint32_t kRow = 64, kBlock = 128 * kRow;  // a red's 128 greens
  uint32_t blues[16];  // the first 32 blues, two to a word
  for (uint32_t j = 0; j < 16; ++j) blues[j] = 2 * j | (2 * j + 1) << 16;
  for (uint32_t r = 0; r < 32; ++r) {
    uint16_t* block = sums + kBlock * r;
    for (uint32_t g = 0; g < 64; ++g) {
      const uint32_t top = (r << 11 | g << 5) * 0x10001u;
      uint32_t words[kRow / 2];
      for (uint32_t j = 0; j < 16; ++j) words[j] = blues[j] + top;
      std::fill(words + 16, words + 32, top + 31 * 0x10001u);
      std::memcpy(block + kRow * g, words, sizeof words);
    }
    for (uint32_t g = 64; g < 128; ++g) std::memcpy(block + kRow * g, block + kRow * 63, 2 * kRow);
  }
  for (uint32_t r = 32; r < 64; ++r) std::memcpy(sums + kBlock * r, sums + kBlock * 31, 2 * kBlock);
}

void MakeSaturatedSums() { FillSaturatedSums(SaturatedSums()); }

}  // namespace precalc

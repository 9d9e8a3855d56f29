// Spread pixels and the table of their saturated sums, against AddSaturate.
#include "precalc/spread_sums.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "precalc/pixel.h"

namespace precalc {
namespace {

// Every pair of values of each field (the other fields random), so that each
// field meets every sum below, at and above its top.
TEST(SpreadSums, EverySumOfTwoPixelsIndexesTheirSaturatedSum) {
  std::vector<uint16_t> sums(kSpreadSums);
  FillSaturatedSums(sums.data());
  struct Field { int shift, values; };
  const Field fields[] = {{0, 32}, {5, 64}, {11, 32}};
  std::mt19937 rng(24);
  for (const Field& f : fields) {
    const uint16_t mask = static_cast<uint16_t>((f.values - 1) << f.shift);
    for (int x = 0; x < f.values; ++x)
      for (int y = 0; y < f.values; ++y) {
        const auto a = static_cast<uint16_t>((rng() & ~mask) | x << f.shift);
        const auto b = static_cast<uint16_t>((rng() & ~mask) | y << f.shift);
        const uint32_t sum = SpreadPixel(a) + SpreadPixel(b);
        ASSERT_LT(sum, kSpreadSums);
        ASSERT_EQ(sums[sum], AddSaturate(a, b)) << std::hex << a << " + " << b;
      }
  }
}

TEST(SpreadSums, PixelsSpreadOneByOneAsTogether) {
  std::vector<uint16_t> pixels(65536);
  for (uint32_t i = 0; i < 65536; ++i) pixels[i] = static_cast<uint16_t>(i);
  std::vector<uint32_t> spread(65536);
  SpreadPixels(pixels.data(), spread.data(), 65536);
  for (uint32_t i = 0; i < 65536; ++i) ASSERT_EQ(spread[i], SpreadPixel(static_cast<uint16_t>(i))) << i;
  EXPECT_EQ(SpreadPixel(0xFFFF), 0x3EFDFu) << "fields at bits 0-4, 6-11, 13-17";
}

}  // namespace
}  // namespace precalc

// Spread pixels and the table of their saturated sums, against AddSaturate.
#include "precalc/spread_sums.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "parts/relief_light.h"
#include "parts/tunnel_parts.h"
#include "precalc/layer_sums.h"
#include "precalc/layers.h"
#include "precalc/pixel.h"
#include "precalc_fixture.h"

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

// Every loop reads the one table in the arena: no user's own tables, made
// after it from noisy textures, may lie over it.
class SharedSums : public precalc_test::ArenaTest {};
TEST_F(SharedSums, TheUsersTablesLeaveTheSharedOneAsMade) {
  framework::WorkArena& a = arena();
  const struct { uint16_t* texels; uint32_t n; } textures[] = {
      {a.MarbleTexture, 65536}, {a.TealMarbleTexture, 65536}, {a.NebulaTexture, 65536}, {a.MixTexture, 65536},
      {a.ReliefTexture, 64000}, {a.LightMap, 65536},          {a.BannerSprite, 320 * 64}, {a.EmblemSprite, 96 * 96}};
  uint32_t seed = 7;
  for (const auto& t : textures) Noise(t.texels, t.n, seed++);
  MakeSaturatedSums();
  std::vector<uint16_t> want(kSpreadSums);
  FillSaturatedSums(want.data());
  std::vector<uint32_t> relief(parts::kReliefSumTableBytes / 4), layers(kLayerSumTableBytes / 4);
  std::vector<uint8_t> copies(kLayerCopiesBytes);
  parts::fast::PrepareTitleTunnelSums();
  (void)parts::fast::FindTitleSprites();
  parts::UseReliefSumTables(relief.data());
  UseLayerSumTables(layers.data());
  UseLayerCopies(copies.data(), kLayerCopiesBytes);
  EXPECT_EQ(std::memcmp(SaturatedSums(), want.data(), 2 * kSpreadSums), 0);
  UseLayerCopies(nullptr, 0);
  UseLayerSumTables(nullptr);
  parts::UseReliefSumTables(nullptr);
}

}  // namespace
}  // namespace precalc

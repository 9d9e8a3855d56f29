/*
 * Plants known pixels in a noise texture, builds the dissolve map from it, and checks both the
 * brightness values and the repetition of the first 64 columns at the right edge.
 */
#include "parts/dissolve_map.h"

#include <gtest/gtest.h>

#include "precalc_fixture.h"

namespace parts {
namespace {

using DissolveMapTest = precalc_test::ArenaTest;

TEST_F(DissolveMapTest, BrightnessOfTheTealMixTexture) {
  uint16_t* texture = arena().TealMixTexture;
  Noise(texture, 240 * 256, 51);
  struct Case { int x, y; uint16_t pixel; uint8_t value; };
  const Case cases[] = {
      {0, 0, 0x07FF, 166},    // green 63, blue 31: (252 + 248) / 3
      {1, 0, 0x0000, 0},
      {44, 9, 0x0021, 4},     // green 1, blue 1: 12 / 3
      {255, 239, 0x07E0, 84}, // green alone
      {100, 5, 0x001F, 82},   // blue alone
  };
  // Planted after the noise, which would overwrite them. Texture rows are 256 wide and map rows
  // 320, so (44, 9) is texel 2348 but map entry 2924.
  for (const auto& c : cases) texture[256 * c.y + c.x] = c.pixel;
  BuildDissolveMap();
  const uint8_t* map = arena().DissolveMap;
  for (const auto& c : cases) EXPECT_EQ(map[320 * c.y + c.x], c.value) << c.x << "," << c.y;
  for (int y = 0; y < 240; ++y)
    for (int x = 256; x < 320; ++x) ASSERT_EQ(map[320 * y + x], map[320 * y + x - 256]) << x << "," << y;
  EXPECT_EQ(map[320 * 9 + 300], 4) << "column 300 repeats column 44";
}

}  // namespace
}  // namespace parts

#include "precalc/textures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "precalc/pixel.h"
#include "precalc_fixture.h"
#include "support/forms.h"

namespace precalc {
namespace {

using precalc_test::ArenaTest;

constexpr int kTexels = 65536;

int Red(uint16_t p) { return p >> 11; }
int Green(uint16_t p) { return (p >> 5) & 63; }
int Blue(uint16_t p) { return p & 31; }

TEST(PixelHelpers, Table) {
  struct Case { uint8_t r, g, b; uint16_t pixel; };
  const Case palette[] = {
      {63, 63, 63, 0xFFFF}, {1, 0, 1, 0x0000},  // odd low bits of red and blue are lost
      {0, 0, 0, 0x0000},    {62, 1, 2, 0xF821}, {0, 63, 0, 0x07E0},
  };
  for (const auto& c : palette) EXPECT_EQ(PaletteToPixel(c.r, c.g, c.b), c.pixel) << +c.r << "," << +c.g << "," << +c.b;

  struct Pair { uint16_t a, b, sum, average; };
  const Pair pairs[] = {
      {0xFFFF, 0xFFFF, 0xFFFF, 0xF7DE},
      {0xFFFF, 0x0000, 0xFFFF, 0x7BEF},
      {0x8410, 0x8410, 0xFFFF, 0x8410},  // each field at half: all three clamp
      {0xF800, 0x0800, 0xF800, 0x7800},  // red clamps alone, nothing spills into green
      {0x0801, 0x0801, 0x1002, 0x0000},  // AverageMix drops the lowest bit of each field first
      {0x07E0, 0x0020, 0x07E0, 0x03E0},
  };
  for (const auto& p : pairs) {
    EXPECT_EQ(AddSaturate(p.a, p.b), p.sum) << std::hex << p.a << " " << p.b;
    EXPECT_EQ(AverageMix(p.a, p.b), p.average) << std::hex << p.a << " " << p.b;
  }
}

using BlurTest = ArenaTest;

TEST_F(BlurTest, SingleWhiteTexelSpreadsToItsEightNeighbours) {
  // One texel in the middle and one at texel 0, whose neighbours lie around the ring.
  struct Case { int texel; std::array<int, 8> neighbours; };
  const Case cases[] = {
      {100 * 256 + 100, {99 * 256 + 99, 99 * 256 + 100, 99 * 256 + 101, 100 * 256 + 99,
                         100 * 256 + 101, 101 * 256 + 99, 101 * 256 + 100, 101 * 256 + 101}},
      {0, {1, 255, 256, 257, 65535, 65281, 65280, 65279}},
      {255, {254, 256, 511, 510, 512, 65534, 65535, 0}},  // right edge: runs on into the next row
  };
  for (const auto& c : cases) {
    std::vector<uint16_t> texture(kTexels, 0);
    texture[c.texel] = 0xFFFF;
    BlurTexture(texture.data());
    std::vector<uint16_t> expected(kTexels, 0);
    for (int n : c.neighbours) expected[n] = 0x18E3;  // red 3, green 7, blue 3
    EXPECT_EQ(texture[c.texel], 0) << "the centre is not part of its own average";
    EXPECT_EQ(texture, expected) << "white texel " << c.texel;
  }
}

// A flat texture stays flat except at texels 0 and 65535: each has one
// neighbour outside the ring (upper-left of texel 0, lower-right of texel
// 65535), which counts as black: so a flat texture does not come out wholly
// unchanged.
TEST_F(BlurTest, FlatTextureDarkensOnlyAtTheTwoRingEnds) {
  std::vector<uint16_t> texture(kTexels, 0xFFFF);
  // Whatever lies just outside the scratch copy is not read.
  arena().FrameBuffer[-1] = 0xFFFF;
  arena().FrameBuffer[258 * 256] = 0xFFFF;
  BlurTexture(texture.data());
  EXPECT_EQ(texture[0], 0xDEFB);      // seven white neighbours: 27, 55, 27
  EXPECT_EQ(texture[65535], 0xDEFB);
  for (int i = 1; i < 65535; ++i) ASSERT_EQ(texture[i], 0xFFFF) << i;
}

TEST_F(BlurTest, PassKeepsTheNeighbourDistanceAt256ForOtherRowLengths) {
  // The relief picture's use: 200 rows of 320 pixels from ScratchPicture.
  uint16_t* source = arena().ScratchPicture;
  uint16_t* destination = arena().FrameBuffer;
  source[1000] = 0xFFFF;
  BlurPass(source, destination, 200, 320);
  for (int k = 0; k < 64000; ++k) {
    const int d = 1000 - k;
    const bool neighbour = d == -257 || d == -256 || d == -255 || d == -1 || d == 1 || d == 255 ||
                           d == 256 || d == 257;
    ASSERT_EQ(destination[k], neighbour ? 0x18E3 : 0) << k;
  }
}

TEST_F(BlurTest, EveryFormBlursAndAddsAsTheReference) {
  struct Case { int rows, rowLength; };
  for (const Case c : {Case{256, 256}, Case{200, 320}, Case{1, 3}, Case{1, 1}}) {
    const int n = c.rows * c.rowLength;
    std::vector<uint16_t> source(n + 512), a(n), b(n);
    Noise(source.data(), source.size(), static_cast<uint32_t>(n));
    reference::BlurPass(source.data() + 256, a.data(), c.rows, c.rowLength);
    formtest::ForEachForm(BlurForms(), [&](BlurLoop* blur) {
      std::fill(b.begin(), b.end(), uint16_t{0xDEAD});
      blur(source.data() + 256, b.data(), c.rows, c.rowLength);
      EXPECT_EQ(a, b) << c.rows << "x" << c.rowLength;
    });
  }
  std::vector<uint16_t> x(kTexels), y(kTexels), a(kTexels), b(kTexels);
  Noise(x.data(), kTexels, 1);
  Noise(y.data(), kTexels, 2);
  reference::AddTextures(a.data(), x.data(), y.data());
  formtest::ForEachForm(AddTexturesForms(), [&](AddTexturesLoop* add) {
    std::fill(b.begin(), b.end(), uint16_t{0xDEAD});
    add(b.data(), x.data(), y.data());
    EXPECT_EQ(a, b);
  });
}

using TextureTest = ArenaTest;

// A 64x64 picture whose index is (x + 3y) mod 256 over a palette with
// distinct entries, so that every texel shows where it came from.
std::vector<uint8_t> PatternPicture() {
  std::vector<uint8_t> picture(64 * 64 + 768);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) picture[y * 64 + x] = static_cast<uint8_t>(x + 3 * y);
  for (int i = 0; i < 256; ++i) {
    picture[4096 + 3 * i] = static_cast<uint8_t>(i & 63);
    picture[4096 + 3 * i + 1] = static_cast<uint8_t>((i * 7) & 63);
    picture[4096 + 3 * i + 2] = static_cast<uint8_t>((i * 3 + 1) & 63);
  }
  return picture;
}

uint16_t PatternPixel(const std::vector<uint8_t>& picture, int x, int y) {
  const uint8_t i = picture[y * 64 + x];
  return PaletteToPixel(picture[4096 + 3 * i], picture[4096 + 3 * i + 1], picture[4096 + 3 * i + 2]);
}

TEST_F(TextureTest, ExpandDoublesIntoTheTopLeftQuadrantOnly) {
  const std::vector<uint8_t> picture = PatternPicture();
  std::vector<uint16_t> texture(kTexels, 0x1234);
  ExpandPicture(texture.data(), picture.data());
  for (int v = 0; v < 256; ++v)
    for (int u = 0; u < 256; ++u) {
      const uint16_t want = (u < 128 && v < 128) ? PatternPixel(picture, u / 2, v / 2) : uint16_t{0x1234};
      ASSERT_EQ(texture[v * 256 + u], want) << u << "," << v;
    }
}

TEST_F(TextureTest, UpscaleReadsTheQuadrantFromACopy) {
  std::vector<uint16_t> texture(kTexels);
  for (int i = 0; i < kTexels; ++i) texture[i] = static_cast<uint16_t>(i);
  UpscaleQuadrant(texture.data());
  for (int v = 0; v < 256; ++v)
    for (int u = 0; u < 256; ++u) ASSERT_EQ(texture[v * 256 + u], (v / 2) * 256 + u / 2) << u << "," << v;
}

TEST_F(TextureTest, FlatPictureGetsADarkerBorderOnAllFourSides) {
  // The first blur sees the three empty quadrants as black, the upscale
  // doubles the darkened rim, the second blur softens it.
  std::vector<uint8_t> picture(64 * 64 + 768, 5);
  picture[4096 + 15] = 40;
  picture[4096 + 16] = 40;
  picture[4096 + 17] = 40;
  const uint16_t flat = PaletteToPixel(40, 40, 40);
  std::vector<uint16_t> texture(kTexels, 0);
  BuildTexture(texture.data(), picture.data());
  for (int at : {128 * 256 + 128, 3 * 256 + 3, 252 * 256 + 252}) EXPECT_EQ(texture[at], flat) << at;
  for (int at : {128 * 256 + 0, 128 * 256 + 255, 0 * 256 + 128, 255 * 256 + 128}) {
    const uint16_t p = texture[at];
    EXPECT_NE(p, flat) << at;
    EXPECT_LE(Red(p), Red(flat));
    EXPECT_LE(Green(p), Green(flat));
    EXPECT_LE(Blue(p), Blue(flat));
  }
}

TEST_F(TextureTest, CopyRow254AndMix) {
  uint16_t* marble = arena().MarbleTexture;
  uint16_t* nebula = arena().NebulaTexture;
  for (int i = 0; i < kTexels; ++i) {
    marble[i] = 0xF800;  // red 31
    nebula[i] = 0x0841;  // red 1, green 2, blue 1
  }
  marble[254 * 256 + 7] = 0;  // row 254 reaches row 0 before the blurs
  MixTextures();
  const uint16_t* mix = arena().MixTexture;
  EXPECT_EQ(mix[128 * 256 + 128], 0xF841) << "red clamps at 31, the other fields add";
  EXPECT_EQ(mix[0 * 256 + 7], mix[254 * 256 + 7]) << "row 0 is a copy of row 254 before the blurs";
  EXPECT_NE(mix[0 * 256 + 7], 0xF841);

  std::vector<uint16_t> texture(kTexels);
  Noise(texture.data(), kTexels, 3);
  const std::vector<uint16_t> before = texture;
  CopyRow254(texture.data());
  for (int u = 0; u < 256; ++u) EXPECT_EQ(texture[u], before[254 * 256 + u]);
  EXPECT_TRUE(std::equal(texture.begin() + 256, texture.end(), before.begin() + 256));
}

TEST_F(TextureTest, StripRedFillsBothTealTexturesAcrossTheBorders) {
  Noise(arena().SoftMarbleTexture, kTexels, 4);
  Noise(arena().MixTexture, kTexels, 5);  // all 256 rows, though only 248 are carried over
  StripRed();
  for (int i = 0; i < kTexels; ++i) {
    ASSERT_EQ(arena().TealMarbleTexture[i], arena().SoftMarbleTexture[i] & 0x07FF) << i;
    const uint16_t want = i < 248 * 256 ? static_cast<uint16_t>(arena().MixTexture[i] & 0x07FF) : uint16_t{0};
    ASSERT_EQ(arena().TealMixTexture[i], want) << i;  // rows 248-255 stay black
  }
  // TealMarbleTexture's margin comes from SoftMarbleTexture's, which is empty.
  for (int i = kTexels; i < kTexels + 2048; ++i) ASSERT_EQ(arena().TealMarbleTexture[i], 0) << i;
}

TEST_F(TextureTest, ConvertPictureInRowMajorOrder) {
  uint8_t picture[6 + 768] = {0, 1, 2, 2, 1, 0};
  picture[6 + 3] = 63;  // entry 1: white
  picture[6 + 4] = 63;
  picture[6 + 5] = 63;
  picture[6 + 6] = 10;  // entry 2: red 5, green 20, blue 15
  picture[6 + 7] = 20;
  picture[6 + 8] = 30;
  uint16_t sprite[7] = {9, 9, 9, 9, 9, 9, 9};
  ConvertPicture(sprite, picture);
  const uint16_t e2 = PaletteToPixel(10, 20, 30);
  const uint16_t want[7] = {0, 0xFFFF, e2, e2, 0xFFFF, 0, 9};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(sprite[i], want[i]) << i;
}

}  // namespace
}  // namespace precalc

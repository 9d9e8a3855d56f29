#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "data/artwork.h"
#include "precalc/pixel.h"

namespace data {
namespace {

struct PictureCase {
  const char* name;
  const uint8_t* bytes;
  int width, height;
  bool sprite;  // shown with pixel value 0 as transparent
};

const PictureCase kPictures[] = {
    {"NebulaPicture", NebulaPicture, 64, 64, false},
    {"MarblePicture", MarblePicture, 64, 64, false},
    {"BannerPicture", BannerPicture, 320, 64, true},
    {"EmblemPicture", EmblemPicture, 96, 96, true},
};

uint16_t PixelOf(const PictureCase& c, int x, int y) {
  const uint8_t* palette = c.bytes + c.width * c.height;
  const uint8_t i = c.bytes[y * c.width + x];
  return precalc::PaletteToPixel(palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]);
}

// Palettes hold 6-bit values, and no colour turns into the transparent pixel 0
// by losing its low bits: the textures have no 0 at all (an inverted title over
// 0 would vanish), the sprites only from true black.
TEST(Artwork, PalettesAreSixBitAndBlackOnlyOnPurpose) {
  for (const auto& c : kPictures) {
    const uint8_t* palette = c.bytes + c.width * c.height;
    bool used[256] = {};
    for (int i = 0; i < c.width * c.height; ++i) used[c.bytes[i]] = true;
    for (int e = 0; e < 256; ++e) {
      const uint8_t* p = palette + 3 * e;
      EXPECT_LE(p[0] | p[1] | p[2], 63) << c.name << " entry " << e;
      if (precalc::PaletteToPixel(p[0], p[1], p[2]) != 0) continue;
      EXPECT_TRUE(c.sprite && p[0] == 0 && p[1] == 0 && p[2] == 0)
          << c.name << " entry " << e << " (" << int{p[0]} << "," << int{p[1]} << "," << int{p[2]} << ") becomes 0";
      if (!c.sprite) EXPECT_FALSE(used[e]) << c.name << " uses the black entry " << e;
    }
  }
}

// The sprites are laid over moving pictures: their border must be transparent
// so that no hard edge of the rectangle shows, and enough of them drawn.
TEST(Artwork, SpritesHaveTransparentBordersAndVisibleLogos) {
  for (const auto& c : kPictures) {
    if (!c.sprite) continue;
    int opaque = 0;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        const bool border = x == 0 || y == 0 || x == c.width - 1 || y == c.height - 1;
        const uint16_t p = PixelOf(c, x, y);
        if (border) EXPECT_EQ(p, 0) << c.name << " at " << x << "," << y;
        opaque += p != 0;
      }
    EXPECT_GT(opaque, c.width * c.height / 4) << c.name;
    EXPECT_LT(opaque, c.width * c.height * 9 / 10) << c.name;
  }
}

// The tiling pictures use a wide palette: smooth ramps need many colours.
TEST(Artwork, TexturePicturesUseManyColours) {
  for (const auto& c : kPictures) {
    if (c.sprite) continue;
    bool seen[65536] = {};
    int distinct = 0;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        const uint16_t p = PixelOf(c, x, y);
        distinct += !seen[p];
        seen[p] = true;
      }
    EXPECT_GE(distinct, 200) << c.name;
  }
}

int Ink(int glyph, int column, int row) {
  return TitleFont[row * kTitleFontWidth + 18 * glyph + column];
}

// Letters 0-25 have ink within their first 17 columns, glyph 26 (the blank)
// and the two spare columns have none, and ink is always 1.
TEST(TitleFont, GlyphCellsHoldTheirInk) {
  for (int i = 0; i < kTitleFontWidth * kTitleFontHeight; ++i) ASSERT_LE(TitleFont[i], 1) << i;
  for (int g = 0; g < 27; ++g) {
    int ink = 0;
    for (int y = 0; y < kTitleFontHeight; ++y) {
      for (int x = 0; x < 17; ++x) ink += Ink(g, x, y);
      EXPECT_EQ(Ink(g, 17, y), 0) << "glyph " << g << " row " << y;
    }
    if (g < 26) {
      // A letter of the display face fills a fair part of its cell.
      EXPECT_GT(ink, 120) << "glyph " << g;
    } else {
      EXPECT_EQ(ink, 0) << "the blank glyph";
    }
  }
  for (int y = 0; y < kTitleFontHeight; ++y) {
    EXPECT_EQ(TitleFont[y * kTitleFontWidth + 486], 0);
    EXPECT_EQ(TitleFont[y * kTitleFontWidth + 487], 0);
  }
}

// Every letter differs from every other, so that no two characters read alike.
TEST(TitleFont, LettersAreDistinct) {
  for (int a = 0; a < 26; ++a)
    for (int b = a + 1; b < 26; ++b) {
      int differ = 0;
      for (int y = 0; y < kTitleFontHeight; ++y)
        for (int x = 0; x < 17; ++x) differ += Ink(a, x, y) != Ink(b, x, y);
      EXPECT_GE(differ, 12) << char('a' + a) << " and " << char('a' + b);
    }
}

}  // namespace
}  // namespace data

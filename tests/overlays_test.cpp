#include "video/overlays.h"

#include <gtest/gtest.h>

#include "precalc_fixture.h"

namespace video {
namespace {

using OverlayTest = precalc_test::ArenaTest;

// Sprites with a transparent checkerboard: odd pixels hold their own
// 1-based position, even pixels are 0 and show the picture below.
TEST_F(OverlayTest, SpritesLandInPlaceAndZeroIsTransparent) {
  struct Case { void (*overlay)(); uint16_t* sprite; int width, height, left, top; };
  const Case cases[] = {
      {OverlayBand, arena().BannerSprite, 320, 64, 0, 68},
      {OverlaySquare, arena().EmblemSprite, 96, 96, 112, 52},
  };
  for (const auto& c : cases) {
    for (int i = 0; i < c.width * c.height; ++i) c.sprite[i] = (i % 2) ? static_cast<uint16_t>(i + 1) : 0;
    std::fill(arena().FrameBuffer, arena().FrameBuffer + 76800, 0x4321);
    c.overlay();
    for (int r = 0; r < 240; ++r)
      for (int col = 0; col < 320; ++col) {
        const int x = col - c.left, y = r - c.top;
        uint16_t want = 0x4321;
        if (x >= 0 && x < c.width && y >= 0 && y < c.height && c.sprite[y * c.width + x] != 0)
          want = c.sprite[y * c.width + x];
        ASSERT_EQ(arena().FrameBuffer[320 * r + col], want) << c.width << ": " << col << "," << r;
      }
  }
}

}  // namespace
}  // namespace video

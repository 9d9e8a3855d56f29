#include "video/overlays.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "precalc_fixture.h"
#include "support/forms.h"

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

// Noisy sprites with runs of zeros over a noisy picture, every build; odd
// widths leave a pair's tail.
TEST_F(OverlayTest, EveryFormLaysAsTheReference) {
  struct Case { int width, height, left, top; };
  const Case cases[] = {{320, 64, 0, 68}, {96, 96, 112, 52}, {17, 5, 303, 235}, {1, 1, 0, 0}};
  std::mt19937 rng(51);
  std::vector<uint16_t> sprite(320 * 96);
  for (auto& v : sprite) v = (rng() % 3 == 0) ? 0 : static_cast<uint16_t>(rng());
  for (const auto& c : cases) {
    Noise(arena().FrameBuffer, 76800, 52);
    reference::Overlay(sprite.data(), c.width, c.height, c.left, c.top);
    const std::vector<uint16_t> want(arena().FrameBuffer, arena().FrameBuffer + 76800);
    formtest::ForEachForm(OverlayForms(), [&](OverlayLoop* overlay) {
      Noise(arena().FrameBuffer, 76800, 52);
      overlay(sprite.data(), c.width, c.height, c.left, c.top);
      ASSERT_TRUE(std::equal(want.begin(), want.end(), arena().FrameBuffer)) << c.width << "x" << c.height;
    });
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace video

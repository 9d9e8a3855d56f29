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
// widths leave a pair's tail; a sprite all transparent and one all opaque
// (rows that are one run, or none).
TEST_F(OverlayTest, EveryFormLaysAsTheReference) {
  struct Case { int width, height, left, top; size_t first; };
  constexpr size_t kNoisy = 320 * 96, kClear = kNoisy, kOpaque = kClear + 64 * 8;
  const Case cases[] = {{320, 64, 0, 68, 0},     {96, 96, 112, 52, 0},     {17, 5, 303, 235, 0}, {1, 1, 0, 0, 0},
                        {64, 8, 10, 10, kClear}, {33, 7, 250, 3, kOpaque}, {1, 1, 5, 5, kOpaque}};
  std::mt19937 rng(51);
  std::vector<uint16_t> sprite(kOpaque + 64 * 8, 0);
  for (size_t i = 0; i < kNoisy; ++i) sprite[i] = (rng() % 3 == 0) ? 0 : static_cast<uint16_t>(rng());
  for (size_t i = kOpaque; i < sprite.size(); ++i) sprite[i] = static_cast<uint16_t>(rng() | 1);
  for (const auto& c : cases) {
    const uint16_t* first = sprite.data() + c.first;
    Noise(arena().FrameBuffer, 76800, 52);
    reference::Overlay(first, c.width, c.height, c.left, c.top);
    const std::vector<uint16_t> want(arena().FrameBuffer, arena().FrameBuffer + 76800);
    formtest::ForEachForm(OverlayForms(), [&](OverlayLoop* overlay) {
      Noise(arena().FrameBuffer, 76800, 52);
      overlay(first, c.width, c.height, c.left, c.top);
      ASSERT_TRUE(std::equal(want.begin(), want.end(), arena().FrameBuffer)) << c.width << "x" << c.height;
    });
    if (HasFatalFailure()) return;
  }
}

// The runs found once give the sprite's picture: noisy sprites with runs of
// zeros, a row all transparent and a row all opaque, a run at each edge.
TEST_F(OverlayTest, RunsLayTheSpritesAsTheReference) {
  struct Case { SpriteRuns (*find)(uint32_t*); uint16_t* sprite; int width, height, left, top; };
  const Case cases[] = {
      {BandRuns, arena().BannerSprite, 320, 64, 0, 68},
      {SquareRuns, arena().EmblemSprite, 96, 96, 112, 52},
  };
  std::mt19937 rng(53);
  for (const auto& c : cases) {
    for (int i = 0; i < c.width * c.height; ++i) c.sprite[i] = (rng() % 4 == 0) ? 0 : static_cast<uint16_t>(rng() | 1);
    std::fill(c.sprite + c.width * 3, c.sprite + c.width * 4, uint16_t{0});
    std::fill(c.sprite + c.width * 5, c.sprite + c.width * 6, uint16_t{0x0841});
    Noise(arena().FrameBuffer, 76800, 54);
    reference::Overlay(c.sprite, c.width, c.height, c.left, c.top);
    const std::vector<uint16_t> want(arena().FrameBuffer, arena().FrameBuffer + 76800);
    std::vector<uint32_t> memory(RunWords(c.width, c.height));
    const SpriteRuns runs = c.find(memory.data());
    Noise(arena().FrameBuffer, 76800, 54);
    OverlayRuns(runs);
    ASSERT_TRUE(std::equal(want.begin(), want.end(), arena().FrameBuffer)) << c.width << "x" << c.height;
  }
}

}  // namespace
}  // namespace video

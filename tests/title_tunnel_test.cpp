// The title tunnel: its background loop, the banner and emblem phases, and
// the closing it drives itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "data/artwork.h"
#include "precalc/spread_sums.h"
#include "parts/tunnel_parts.h"
#include "precalc/pixel.h"
#include "support/forms.h"
#include "tunnel_fixture.h"
#include "video/overlays.h"

namespace parts {
namespace {

using tunnel_test::Ending;
using tunnel_test::Position;
using tunnel_test::ScriptedCycle;

class TitleTunnelTest : public tunnel_test::TunnelTest {
 protected:
  void SetUp() override {
    TunnelTest::SetUp();
    // Flat sprites, so a pixel tells which overlay lies on it.
    std::fill(arena().BannerSprite, arena().BannerSprite + 320 * 64, kBanner);
    std::fill(arena().EmblemSprite, arena().EmblemSprite + 96 * 96, kEmblem);
  }
  static constexpr uint16_t kBanner = 0x1234, kEmblem = 0x4321;
  // Column 0, row 100 lies under the banner only; column 150, row 60 under the emblem only.
  static bool BannerOn(const tunnel_test::Shown& s) { return s.picture[320 * 100] == kBanner; }
  static bool EmblemOn(const tunnel_test::Shown& s) { return s.picture[320 * 60 + 150] == kEmblem; }
  // The fast forms over noisy maps and textures, which saturate every field of
  // both pixels of a pair, against the reference frame by frame.
  void ExpectFramesAsReference(TitleTunnelLoop* draw) {
    uint16_t* fb = arena().FrameBuffer;
    std::vector<uint16_t> want(tunnel_test::kPicture);
    precalc::MakeSaturatedSums();
    fast::PrepareTitleTunnelSums();
    for (int state = 0; state < 6; ++state) {
      precalc::PhaseU = static_cast<uint8_t>(state * 91);
      precalc::PhaseV = static_cast<uint8_t>(state * 203 + 1);
      Noise(arena().SmallTunnelMap, tunnel_test::kPicture, 100u + static_cast<uint32_t>(state));
      Noise(arena().SmallDiscMap, tunnel_test::kPicture, 200u + static_cast<uint32_t>(state));
      reference::DrawTitleTunnel(want.data());
      std::fill(fb, fb + tunnel_test::kPicture, uint16_t{0xDEAD});
      draw(fb);
      for (int p = 0; p < tunnel_test::kPicture; ++p)
        ASSERT_EQ(fb[p], want[p]) << "state " << state << ", pixel " << p << " (row " << p / 320 << ", column "
                                  << p % 320 << ")";
    }
  }
};

// Each pixel's marble row shows the warp of its own v, and the nebula texel
// gives the pixel's own blue: v = Sine63[(w + PhaseU) mod 256] with w the
// blue of the previous pixel, 0 for the first pixel of the frame.
TEST_F(TitleTunnelTest, WarpTakesTheBlueOfTheLeftNeighbourAcrossRows) {
  auto& a = arena();
  std::fill(a.SmallTunnelMap, a.SmallTunnelMap + tunnel_test::kPicture, uint16_t{0});  // u = v = 0
  for (int p = 0; p < tunnel_test::kPicture; ++p) a.SmallDiscMap[p] = static_cast<uint16_t>(p);
  for (int k = 0; k < 65536; ++k) a.NebulaTexture[k] = static_cast<uint16_t>((k * 7 + k / 320) & 31);  // blue only
  for (int v = 0; v < 256; ++v)
    for (int u = 0; u < 256; ++u) a.MarbleTexture[v << 8 | u] = static_cast<uint16_t>(v << 5);  // v in red and green
  precalc::PhaseV = 0;  // keeps u at 0 + Sine63[0] = 0
  precalc::MakeSaturatedSums();
  fast::PrepareTitleTunnelSums();
  for (uint8_t phaseU : {0, 37, 250}) {
    precalc::PhaseU = phaseU;
    formtest::ForEachForm(TitleTunnelForms(), [&](TitleTunnelLoop* draw) {
      std::fill(a.FrameBuffer, a.FrameBuffer + tunnel_test::kPicture, uint16_t{0xDEAD});
      draw(a.FrameBuffer);
      for (int p = 0; p < tunnel_test::kPicture; ++p) {
        const uint16_t px = a.FrameBuffer[p];
        const int ownBlue = a.NebulaTexture[static_cast<uint16_t>(p + phaseU)] & 31;
        const int w = p == 0 ? 0 : a.NebulaTexture[static_cast<uint16_t>(p - 1 + phaseU)] & 31;
        ASSERT_EQ(px & 31, ownBlue) << p;
        ASSERT_EQ((px >> 5) & 0xFF, static_cast<uint8_t>(precalc::Sine63[static_cast<uint8_t>(w + phaseU)]))
            << "pixel " << p << " (row " << p / 320 << ", column " << p % 320 << ")";
      }
    });
  }
}

TEST_F(TitleTunnelTest, EveryFormDrawsTheReferenceFrames) {
  formtest::ForEachForm(TitleTunnelForms(), [&](TitleTunnelLoop* draw) { ExpectFramesAsReference(draw); });
}

// Orders 0, 0, 3, 4, 4, 5...: the banner, the emblem from the frame after order
// 3 is seen, the closing from order 5 (whose frame is not presented).
TEST_F(TitleTunnelTest, BannerThenEmblemThenClosing) {
  ScriptedCycle cycle;
  cycle.keepPictures = true;
  cycle.position = [](int frame) { return Position(frame <= 2 ? 0 : frame == 3 ? 3 : frame <= 5 ? 4 : 5); };
  ASSERT_EQ(tunnel_test::Run(RunTitleTunnel, cycle), Ending::Returned);
  EXPECT_EQ(cycle.startCalls, 1);
  EXPECT_TRUE(cycle.tookClock);
  ASSERT_GE(cycle.shown.size(), 5u);
  const auto& s = cycle.shown;
  // Frames 1-3 were drawn with the banner (frame 3 saw order 3 only after drawing).
  for (int f = 0; f < 3; ++f) EXPECT_TRUE(BannerOn(s[f]) && !EmblemOn(s[f])) << "frame " << s[f].frame;
  EXPECT_EQ(s[3].frame, 4);
  EXPECT_TRUE(EmblemOn(s[3]) && !BannerOn(s[3])) << "order 3: the emblem, the banner never comes back";
  EXPECT_TRUE(EmblemOn(s[4]) && !BannerOn(s[4])) << "order 4 too";
  EXPECT_EQ(s[3].text, std::string(kTitleText));
  EXPECT_STREQ(kTitleText, "quartz{horizon$");
  EXPECT_EQ(BannerFlag, 0);
  // Frame 6 saw order 5: not presented; the closing frames follow, no logo on them.
  EXPECT_EQ(s[5].frame, 7);
  for (size_t f = 5; f < s.size(); ++f) EXPECT_FALSE(BannerOn(s[f]) || EmblemOn(s[f])) << f;
}

TEST_F(TitleTunnelTest, TitleIsInvertedUnderTheInk) {
  const uint8_t* font = data::TitleFont;
  BannerFlag = 0;
  ScriptedCycle cycle;
  cycle.keepPictures = true;
  cycle.maxFrames = 1;
  cycle.position = [](int) { return Position(3); };
  tunnel_test::Run(RunTitleTunnel, cycle);
  ASSERT_EQ(cycle.shown.size(), 1u);
  // The background as the part drew it, with the emblem, then the title inverted over it.
  precalc::PhaseU = precalc::PhaseV = 0;
  DrawTitleTunnel();
  video::OverlaySquare();
  const std::vector<uint16_t>& got = cycle.shown[0].picture;
  const char* title = kTitleText;
  int inked = 0;
  for (int i = 0; title[i] != '$'; ++i) {
    const int g = title[i] - 'a';
    for (int y = 0; y < data::kTitleFontHeight; ++y)
      for (int x = 0; x < 18; ++x) {
        const int p = 320 * (kTitleTextY + y) + kTitleTextX + 18 * i + x;
        const bool ink = font[data::kTitleFontWidth * y + 18 * g + x] != 0;
        const uint16_t want = ink ? static_cast<uint16_t>(0u - arena().FrameBuffer[p]) : arena().FrameBuffer[p];
        inked += ink;
        ASSERT_EQ(got[p], want) << "character " << i << " x " << x << " y " << y;
      }
  }
  EXPECT_GT(inked, 0);
}

// The closing threshold grows by (11 * FrameStep) mod 256; the frame on which
// it reaches 255 is not presented.
TEST_F(TitleTunnelTest, ClosingThresholdSteps) {
  struct Case {
    std::vector<uint32_t> steps;
    std::vector<uint32_t> thresholds;  // CloseThreshold as each closing frame is presented
    bool ends;                         // within the frames of the script
    const char* what;
  };
  auto every = [](uint32_t add) {
    std::vector<uint32_t> v;
    for (uint32_t t = add; t < 255; t += add) v.push_back(t);
    return v;
  };
  const Case cases[] = {
      {{1}, every(11), true, "steps of 1: 11 per frame, 23 frames"},
      {{24}, every(8), true, "11 * 24 = 264 wraps to 8"},
      {{30}, {74, 148, 222}, true, "11 * 30 = 330 wraps to 74"},
      {{1, 256, 256, 1}, {0, 0, 11, 22}, false, "a step of 256 adds nothing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedCycle cycle;
    cycle.steps = c.steps;
    cycle.position = [](int) { return Position(5); };
    // One showing frame (not presented), the closing frames, and the one that ends.
    cycle.maxFrames = 1 + static_cast<int>(c.thresholds.size()) + (c.ends ? 1 : 0);
    EXPECT_EQ(tunnel_test::Run(RunTitleTunnel, cycle), c.ends ? Ending::Returned : Ending::ScriptEnded);
    std::vector<uint32_t> got;
    for (const auto& s : cycle.shown) got.push_back(s.closeThreshold);
    EXPECT_EQ(got, c.thresholds);
  }
}

// Already at order 5: no frame of the showing phase is presented; the first
// frame shown is dissolved at threshold 0, without banner or emblem.
TEST_F(TitleTunnelTest, SongAlreadyAtOrder5GoesStraightToClosing) {
  ScriptedCycle cycle;
  cycle.keepPictures = true;
  cycle.position = [](int) { return Position(5); };
  ASSERT_EQ(tunnel_test::Run(RunTitleTunnel, cycle), Ending::Returned);
  ASSERT_EQ(cycle.shown.size(), 23u);
  EXPECT_EQ(cycle.shown[0].frame, 2) << "frame 1 belonged to the showing phase";
  EXPECT_EQ(cycle.frames, 1 + 24) << "one showing frame, 23 closing frames presented and the last one not";
  const auto& first = cycle.shown[0];
  EXPECT_FALSE(BannerOn(first) || EmblemOn(first));
  EXPECT_EQ(BannerFlag, 0) << "order 5 is also order 3 or more";
  // The closing frames are the plain background, dissolved at the threshold
  // before its advance; the phases moved by one frame's steps each frame.
  precalc::PhaseU = 1;
  precalc::PhaseV = 2;
  video::CloseThreshold = 0;
  DrawTitleTunnel();
  video::DissolveOut();
  EXPECT_TRUE(std::equal(first.picture.begin(), first.picture.end(), arena().FrameBuffer));
  EXPECT_EQ(first.phaseU, 2);
  EXPECT_EQ(first.phaseV, 4);
}

}  // namespace
}  // namespace parts

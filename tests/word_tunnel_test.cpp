// The word tunnel: the word cycle and its flash, the sway and the inset
// moving against it, the word drawn over the dissolve.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "data/artwork.h"
#include "data/word_list.h"
#include "parts/tunnel_parts.h"
#include "tunnel_fixture.h"

namespace parts {
namespace {

using tunnel_test::Ending;
using tunnel_test::Position;
using tunnel_test::ScriptedCycle;

class WordTunnelTest : public tunnel_test::TunnelTest {
 protected:
  void SetUp() override {
    TunnelTest::SetUp();
    framework::PartIndex = 7;
  }
  static std::string Word(const char* entry) { return std::string(entry, 3); }
};

TEST(WordList, SevenWordsFifteenTimesThenTheEndMarker) {
  const char* words[] = {"mov$", "agp$", "lsd$", "thc$", "qsl$", "usb$", "int$"};
  for (int e = 0; e < data::kWordEntries; ++e)
    ASSERT_EQ(std::string(data::WordList[e], 4), words[e % 7]) << "entry " << e;
  EXPECT_EQ(std::string(data::WordList[data::kWordEntries], 4), "INT$");
}

// One long run at steps 1, 2, 3, 1, 2, 3...: every word stays 11 frames
// whatever FrameStep is; after frame 1155 the flash, then "mov" again.
TEST_F(WordTunnelTest, WordsChangeEvery11FramesAndFlashAfterTheList) {
  ScriptedCycle cycle;
  cycle.steps.clear();
  for (int f = 0; f < 2400; ++f) cycle.steps.push_back(static_cast<uint32_t>(1 + f % 3));
  cycle.maxFrames = 2320;
  ASSERT_EQ(tunnel_test::Run(RunWordTunnel, cycle), Ending::ScriptEnded);
  EXPECT_TRUE(cycle.tookClock);
  ASSERT_EQ(cycle.shown.size(), 2320u) << "at order 0 the part never closes";
  for (const auto& s : cycle.shown) {
    const int n = (s.frame - 1) % 1155;  // frames since the last restart
    ASSERT_EQ(s.text, data::WordList[n / 11]) << "frame " << s.frame;
  }
  EXPECT_EQ(Word(cycle.shown[0].text), "mov");
  EXPECT_EQ(Word(cycle.shown[10].text), "mov");
  EXPECT_EQ(Word(cycle.shown[11].text), "agp");
  EXPECT_EQ(Word(cycle.shown[21].text), "agp");
  EXPECT_EQ(Word(cycle.shown[22].text), "lsd");
  EXPECT_EQ(Word(cycle.shown[1154].text), "int");
  EXPECT_EQ(Word(cycle.shown[1155].text), "mov") << "frame 1156";
  EXPECT_EQ(cycle.flashes, (std::vector<int>{1155, 2310})) << "a flash after every 1155 frames";
  EXPECT_EQ(precalc::TextX, kWordX);
  EXPECT_EQ(precalc::TextY, kWordY);
}

// The sway follows t = the steps before the frame; the inset's corner, which
// takes the view origin's place, stays within columns 61..134, rows 41..114
// and reaches both ends of both ranges.
TEST_F(WordTunnelTest, InsetMovesAgainstTheSway) {
  ScriptedCycle cycle;
  cycle.keepPictures = true;
  cycle.steps = {1};
  cycle.maxFrames = 700;
  tunnel_test::Run(RunWordTunnel, cycle);
  int minX = 999, maxX = -1, minY = 999, maxY = -1;
  uint32_t t = 0;
  for (const auto& s : cycle.shown) {
    const int viewX = static_cast<int>(std::nearbyint(73 * std::sin(t / 23.0))) + 85;
    const int viewY = static_cast<int>(std::nearbyint(73 * std::cos(t / 13.0))) + 85;
    const int x = 140 - viewX / 2, y = 120 - viewY / 2;
    ASSERT_EQ(s.viewX, x) << "frame " << s.frame;
    ASSERT_EQ(s.viewY, y) << "frame " << s.frame;
    ASSERT_EQ(s.insetOffset, 640 * y + 2 * x) << "frame " << s.frame;
    minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
    if (s.openThreshold >= 255) {  // opened: the inset's frame shows at its top corners (above the word)
      ASSERT_EQ(Pixel(s, x, y), 0x0001) << "frame " << s.frame;
      ASSERT_EQ(Pixel(s, x + 159, y), 0x0001) << "frame " << s.frame;
    }
    ++t;
  }
  EXPECT_EQ(minX, 61);
  EXPECT_EQ(maxX, 134);
  EXPECT_EQ(minY, 41);
  EXPECT_EQ(maxY, 114);
}

// The two layers are one warped tunnel averaged with itself, inset, dissolve.
TEST_F(WordTunnelTest, FirstFrameIsTheMixedLayerWithTheInsetUnderTheOpening) {
  ScriptedCycle cycle;
  cycle.keepPictures = true;
  cycle.maxFrames = 1;
  tunnel_test::Run(RunWordTunnel, cycle);
  ASSERT_EQ(cycle.shown.size(), 1u);
  precalc::PhaseU = precalc::PhaseV = 0;
  precalc::ViewX = 85;
  precalc::ViewY = 158;
  precalc::DrawWarpedTunnel(arena().MixTexture);
  for (int p = 0; p < tunnel_test::kPicture; ++p) arena().FrameBuffer[p] &= 0xF7DE;
  precalc::InsetOffset = 640 * (120 - 79) + 2 * (140 - 42);
  precalc::DrawInset();
  video::OpenThreshold = 0;
  video::OpenPixelCount = 64000;
  video::DissolveIn();
  precalc::TextString = data::WordList[0];
  precalc::DrawText();
  const auto& got = cycle.shown[0].picture;
  EXPECT_TRUE(std::equal(got.begin(), got.end(), arena().FrameBuffer));
  EXPECT_EQ(video::OpenPixelCount, 64000u);
  EXPECT_EQ(video::ClosePixelCount, 64000u);
}

// Order 7 on the first frame: the closing begins with the opening unfinished,
// and the part ends after the 37 closing frames (the end one not presented).
TEST_F(WordTunnelTest, OrderReachedOnTheFirstFrameClosesAtOnce) {
  ScriptedCycle cycle;
  cycle.position = [](int) { return Position(7); };
  ASSERT_EQ(tunnel_test::Run(RunWordTunnel, cycle), Ending::PartEnded);
  ASSERT_EQ(cycle.shown.size(), 1u + 37u);
  EXPECT_EQ(cycle.shown[0].closing, 0u);
  EXPECT_EQ(cycle.shown[1].closing, 1u);
  EXPECT_EQ(cycle.shown[1].openThreshold, 7u) << "the opening stopped where it was";
  EXPECT_EQ(cycle.frames, 39);
}

TEST_F(WordTunnelTest, WordStaysWholeOverTheDissolve) {
  const uint8_t* font = data::TitleFont;
  ScriptedCycle cycle;
  cycle.keepPictures = true;
  cycle.position = [](int) { return Position(7); };
  tunnel_test::Run(RunWordTunnel, cycle);
  for (const auto& s : cycle.shown) {
    const char* w = s.text;
    for (int i = 0; i < 3; ++i)
      for (int y = 0; y < data::kTitleFontHeight; ++y)
        for (int x = 0; x < 18; ++x)
          if (font[data::kTitleFontWidth * y + 18 * (w[i] - 'a') + x] != 0)
            ASSERT_EQ(Pixel(s, kWordX + 18 * i + x, kWordY + y), 0xFFFF) << "frame " << s.frame;
  }
}

}  // namespace
}  // namespace parts

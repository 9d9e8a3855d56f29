#include "parts/greetings.h"

#include <gtest/gtest.h>

#include <string>

#include "data/greeting_table.h"
#include "scene_run_fixture.h"

namespace parts {
namespace {

std::string RowText(const char* row) {
  std::string s;
  while (*row != '$' && *row != '@') s += *row++;
  return s;
}

TEST(GreetingTable, HeadingNamesAndEnd) {
  const auto& t = data::GreetingTable;
  EXPECT_EQ(RowText(&t[0]), "greets{to");
  EXPECT_EQ(RowText(&t[20 * 13]), "and{you");
  EXPECT_EQ(t[21 * 13], '@');
  for (int r = 0; r < data::kGreetingRows; ++r) {
    const char* row = &t[r * 13];
    const std::string text = RowText(row);
    ASSERT_LE(text.size(), 12u) << r;
    EXPECT_EQ(row[text.size()], '$') << r;
    for (size_t i = text.size() + 1; i < 13; ++i) EXPECT_EQ(row[i], ' ') << "row " << r << " padding";
    for (char c : text) EXPECT_TRUE(c >= 'a' && c <= '{') << "row " << r;
    EXPECT_LE(50 + 18 * static_cast<int>(text.size()), 320) << "row " << r << " fits on the screen";
  }
}

class GreetingsRun : public engine3d_test::SceneRun {};

// One step per frame: the opening's 51 steps, 8 per row for 21 rows (168),
// and the closing's 51; the last frame of each phase is not shown.
TEST_F(GreetingsRun, PhaseLengthsAtOneStepPerFrame) {
  Greetings();
  ASSERT_EQ(shown.size(), 50u + 168u + 50u);
  for (size_t k = 0; k < 50; ++k) {
    EXPECT_EQ(shown[k].glowOpen, 5 * (k + 1)) << k;
    EXPECT_EQ(shown[k].path, k + 1) << k;
  }
  for (size_t k = 0; k < 168; ++k) {
    const engine3d_test::Shown& s = shown[50 + k];
    EXPECT_EQ(s.greet, k + 1) << k;
    EXPECT_EQ(s.path, 52 + k) << k;
    EXPECT_EQ(s.text, &data::GreetingTable[(k / 8) * 13]) << "row " << k / 8;
  }
  for (size_t k = 0; k < 50; ++k) EXPECT_EQ(shown[218 + k].close, 5 * (k + 1)) << k;
  // The frame of row 21 moves the camera too: 51 + 169 + 51 records.
  EXPECT_EQ(engine3d::PathCursor, 271u);
  EXPECT_EQ(GreetClock, 169u);
  EXPECT_EQ(video::ClosePixelCount, 76800u);
}

TEST_F(GreetingsRun, TextIsWhiteOverTheGlowAndOnlyInTheList) {
  // The torus (textured 0x7bef) never glows to white: white pixels are letters.
  Greetings();
  ASSERT_EQ(shown.size(), 268u);
  for (size_t k = 0; k < shown.size(); ++k) {
    const bool list = k >= 50 && k < 218;
    if (list) {
      EXPECT_GT(shown[k].white, 100) << k;
    } else {
      EXPECT_EQ(shown[k].white, 0) << k;
    }
  }
  EXPECT_EQ(precalc::TextX, 50);
  EXPECT_EQ(precalc::TextY, 50);
}

TEST_F(GreetingsRun, OpeningThresholdWrapsWithAStepOfTwo) {
  // From 250 a step of 2 wraps the 8-bit threshold to 4: the list starts at
  // once, before the camera moves (records 50, then 51 after the list's first step).
  SlowFrameWhen([](const engine3d_test::Shown& s) { return s.glowOpen == 250; }, 2);
  Greetings();
  ASSERT_EQ(shown[49].glowOpen, 250);
  EXPECT_EQ(shown[50].glowOpen, 4);
  EXPECT_EQ(shown[50].greet, 1u);
  EXPECT_EQ(shown[50].path, 51u);
}

TEST_F(GreetingsRun, ClockJumpingPastTheLastRowEndsTheList) {
  // Row 20 is on screen from GreetClock 160; a long frame carries the clock
  // to 180, beyond row 21: the list ends without showing anything past row 20.
  SlowFrameWhen([](const engine3d_test::Shown& s) { return s.greet == 161; }, 19);
  Greetings();
  size_t listFrames = 0;
  for (const engine3d_test::Shown& s : shown) {
    if (s.close != 0 || s.glowOpen != 255) continue;
    ++listFrames;
    EXPECT_LE(s.text, &data::GreetingTable[20 * 13]);
  }
  EXPECT_EQ(listFrames, 162u);  // clocks 1 .. 161, then 180
  EXPECT_EQ(GreetClock, 181u);
}

}  // namespace
}  // namespace parts

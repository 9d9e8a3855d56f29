#include "video/transitions.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/frame.h"
#include "platform/machine.h"
#include "precalc_fixture.h"
#include "support/forms.h"
#include "video/present.h"

namespace video {
namespace {

constexpr int kPixels = 76800;

// A dissolve map of known values and a picture of all-white pixels; the
// dissolve state and FrameStep go back to their start values afterwards.
class DissolveTest : public precalc_test::ArenaTest {
 protected:
  void SetUp() override {
    ArenaTest::SetUp();
    for (int p = 0; p < kPixels; ++p) arena().DissolveMap[p] = static_cast<uint8_t>(p % 167);
    Fill(0xFFFF);
    DissolveReset();
    OpenPixelCount = ClosePixelCount = kPixels;
    savedStep_ = framework::FrameStep;
    framework::FrameStep = 1;
  }
  void TearDown() override {
    DissolveReset();
    OpenPixelCount = ClosePixelCount = kPixels;
    framework::FrameStep = savedStep_;
    ArenaTest::TearDown();
  }
  void Fill(uint16_t v) { std::fill(arena().FrameBuffer, arena().FrameBuffer + kPixels, v); }
  // Pixels that are black, as a picture of flags.
  std::vector<bool> Black() {
    std::vector<bool> b(kPixels);
    for (int p = 0; p < kPixels; ++p) b[p] = arena().FrameBuffer[p] == 0;
    return b;
  }
  std::vector<bool> MapWhere(bool (*pred)(uint8_t)) {
    std::vector<bool> b(kPixels);
    for (int p = 0; p < kPixels; ++p) b[p] = pred(arena().DissolveMap[p]);
    return b;
  }
  uint32_t savedStep_ = 0;
};

TEST_F(DissolveTest, ThresholdZero) {
  DissolveOut();
  EXPECT_EQ(Black(), MapWhere([](uint8_t v) { return v == 0; })) << "closing blackens only map value 0";
  Fill(0xFFFF);
  DissolveIn();
  EXPECT_EQ(Black(), MapWhere([](uint8_t v) { return v >= 1; })) << "opening blackens every value from 1";
}

TEST_F(DissolveTest, PixelCountOf64000LeavesRows200To239) {
  OpenPixelCount = ClosePixelCount = 64000;
  CloseThreshold = 200;  // past every map value
  DissolveOut();
  for (int p = 0; p < kPixels; ++p) ASSERT_EQ(arena().FrameBuffer[p], p < 64000 ? 0 : 0xFFFF) << p;
  Fill(0xFFFF);
  DissolveIn();  // threshold 0: almost everything goes black, but only above row 200
  for (int p = 64000; p < kPixels; ++p) ASSERT_EQ(arena().FrameBuffer[p], 0xFFFF) << p;
}

TEST_F(DissolveTest, FinishedOpeningTreatsNothing) {
  OpenThreshold = 255;
  DissolveIn();
  DissolveApply();
  EXPECT_EQ(Black(), std::vector<bool>(kPixels, false));
}

// Runs the frame loop of a part: DissolveApply, DissolveAdvance, present.
// Returns the frames presented until the part ends (or maxFrames).
struct FrameRun {
  int presented = 0;
  bool ended = false;
  std::vector<uint32_t> thresholds;  // the threshold applied on each presented frame
};
FrameRun Frames(int maxFrames, bool closingFrom0) {
  FrameRun run;
  for (int f = 0; f < maxFrames; ++f) {
    if (closingFrom0) DissolveClosing = 1;
    const uint32_t applied = DissolveClosing ? CloseThreshold : OpenThreshold;
    DissolveApply();
    if (framework::RunPart(DissolveAdvance) == framework::PartExit::Ended) {
      run.ended = true;
      return run;
    }
    ++run.presented;
    run.thresholds.push_back(applied);
  }
  return run;
}

TEST_F(DissolveTest, OpeningAndClosingRun37FramesAtStep1) {
  FrameRun opening = Frames(100, false);
  EXPECT_FALSE(opening.ended) << "an opening never ends the part";
  EXPECT_GE(OpenThreshold, 255u);
  int opened = 0;
  for (uint32_t t : opening.thresholds) opened += t < 255;
  EXPECT_EQ(opened, 37);
  EXPECT_EQ(opening.thresholds[36], 252u);

  FrameRun closing = Frames(100, true);
  EXPECT_TRUE(closing.ended);
  EXPECT_EQ(closing.presented, 37);
  EXPECT_EQ(closing.thresholds.front(), 0u);
  EXPECT_EQ(closing.thresholds.back(), 252u) << "the last frame shown is closed with the last threshold below 255";
}

TEST_F(DissolveTest, AStepOf37FinishesAtOnce) {
  framework::FrameStep = 37;
  DissolveAdvance();
  EXPECT_EQ(OpenThreshold, 259u);
  DissolveClosing = 1;
  DissolveAdvance();
  EXPECT_EQ(CloseThreshold, 259u);
  EXPECT_EQ(framework::RunPart(DissolveAdvance), framework::PartExit::Ended);
}

TEST_F(DissolveTest, ClosingFromTheFirstFrameAppliesOnlyTheClosing) {
  DissolveClosing = 1;  // the opening stands at threshold 0, unfinished
  DissolveApply();
  EXPECT_EQ(Black(), MapWhere([](uint8_t v) { return v == 0; }));
  Fill(0xFFFF);
  CloseThreshold = 255;
  DissolveApply();
  EXPECT_EQ(Black(), std::vector<bool>(kPixels, false)) << "a finished closing is not applied again";
}

TEST_F(DissolveTest, ResetStartsANewOpening) {
  OpenThreshold = 300;
  CloseThreshold = 77;
  DissolveClosing = 1;
  OpenPixelCount = 64000;
  DissolveReset();
  EXPECT_EQ(OpenThreshold, 0u);
  EXPECT_EQ(CloseThreshold, 0u);
  EXPECT_EQ(DissolveClosing, 0u);
  EXPECT_EQ(OpenPixelCount, 64000u) << "the pixel counts are the parts' own";
}

// Every form, on a noisy map (neighbours unalike) and on one of short runs
// (whole quads kept or blackened), across the thresholds where the quads'
// arithmetic changes form (127/128) and the counts of a block's tail.
TEST_F(DissolveTest, EveryFormBlackensAsTheReference) {
  for (int runs = 0; runs < 2; ++runs) {
    if (runs) for (uint32_t p = 0; p < kPixels; ++p) arena().DissolveMap[p] = static_cast<uint8_t>((p / 7) * 13 % 256);
    else Noise(reinterpret_cast<uint16_t*>(arena().DissolveMap), kPixels / 2, 41);
    for (uint32_t t : {0u, 1u, 100u, 127u, 128u, 166u, 254u, 255u, 300u}) {
      for (uint32_t count : {64000u, 76800u, 0u, 3u, 15u, 17u, 12345u, 90000u}) {  // blocks of 16 or 4 and a tail
        OpenThreshold = CloseThreshold = t;
        OpenPixelCount = ClosePixelCount = count;
        for (const auto forms : {DissolveOutForms(), DissolveInForms()}) {
          Noise(arena().FrameBuffer, kPixels, 42);
          forms.Reference()();
          const std::vector<uint16_t> want(arena().FrameBuffer, arena().FrameBuffer + kPixels);
          formtest::ForEachForm(forms, [&](DissolvePass* pass) {
            Noise(arena().FrameBuffer, kPixels, 42);
            pass();
            ASSERT_TRUE(std::equal(want.begin(), want.end(), arena().FrameBuffer))
                << "map " << runs << ", threshold " << t << ", count " << count;
          });
          if (HasFatalFailure()) return;
        }
      }
    }
  }
}

// FlashFade on a virtual PC, with PresentFrame replaced by a recorder.
class FlashFadeTest : public DissolveTest {
 protected:
  void SetUp() override {
    DissolveTest::SetUp();
    savedPresent_ = PresentFrame;
    framework::KeyStates = nullptr;  // an earlier test's machine is gone
    shown_.clear();
    clocks_.clear();
    PresentFrame = [] {
      const uint16_t* fb = framework::gArena.FrameBuffer;
      bool uniform = true;
      for (int p = 1; p < kPixels; ++p) uniform = uniform && fb[p] == fb[0];
      shown_.push_back(uniform ? fb[0] : 0x0BAD);
      clocks_.push_back(framework::LastClock);
    };
  }
  void TearDown() override {
    PresentFrame = savedPresent_;
    framework::KeyStates = nullptr;  // it may point into this test's machine
    DissolveTest::TearDown();
  }
  static inline std::vector<uint16_t> shown_;
  static inline std::vector<uint32_t> clocks_;
  void (*savedPresent_)() = nullptr;
};

TEST_F(FlashFadeTest, FiveFullScreenFramesWhateverTheFrameStep) {
  platform::Machine machine;
  platform::ScopedMachine scope(machine);
  framework::FrameStep = 9;
  const platform::Clock start = machine.Now();
  FlashFade();
  EXPECT_EQ(shown_, (std::vector<uint16_t>{0xFFFF, 0xCCCC, 0x9999, 0x7777, 0x5555}));
  EXPECT_EQ(framework::FrameStep, 9u) << "FrameStep is not changed";
  EXPECT_GT(machine.Now(), start) << "each frame waits for a retrace";
  for (size_t i = 1; i < clocks_.size(); ++i) EXPECT_NE(clocks_[i], clocks_[i - 1]) << "the clock moved between frames";
  for (int p = 0; p < kPixels; ++p) ASSERT_EQ(arena().FrameBuffer[p], 0x5555) << "the last fill stays";
}

TEST_F(FlashFadeTest, EscapeAbortsAfterTheFirstFrame) {
  platform::Machine machine;
  platform::ScopedMachine scope(machine);
  uint8_t keys[128] = {};
  keys[1] = 1;
  framework::KeyStates = keys;
  EXPECT_EQ(framework::RunPart(FlashFade), framework::PartExit::Aborted);
  EXPECT_EQ(shown_, (std::vector<uint16_t>{0xFFFF}));
}

}  // namespace
}  // namespace video

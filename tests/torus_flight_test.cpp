#include "parts/torus_flight.h"

#include <gtest/gtest.h>

#include "scene_run_fixture.h"

namespace parts {
namespace {

class TorusFlightRun : public engine3d_test::SceneRun {};

// One step per frame: 51 opening steps, the main phase to record 120, 51
// closing steps; the last frame of each phase is computed but not shown.
TEST_F(TorusFlightRun, PhaseLengthsAtOneStepPerFrame) {
  precalc::PhaseU = 7;
  precalc::PhaseV = 9;
  TorusFlight();
  ASSERT_EQ(shown.size(), 50u + 68u + 50u);
  for (size_t k = 0; k < 50; ++k) {
    EXPECT_EQ(shown[k].path, k + 1) << k;
    EXPECT_EQ(shown[k].open, 5 * (k + 1)) << k;
  }
  EXPECT_EQ(shown[50].path, 52u) << "the main phase starts on record 51, shown after its step";
  EXPECT_EQ(shown[50 + 67].path, 119u);
  for (size_t k = 0; k < 50; ++k) {
    const engine3d_test::Shown& s = shown[118 + k];
    EXPECT_EQ(s.path, 121 + k) << k;
    EXPECT_EQ(s.close, 5 * (k + 1)) << k;
    // The layer's phases stand still while the camera moves on.
    EXPECT_EQ(s.phaseU, static_cast<uint8_t>(7 + 120)) << k;
    EXPECT_EQ(s.phaseV, static_cast<uint8_t>(9 + 240)) << k;
  }
  EXPECT_EQ(engine3d::PathCursor, 171u);
  EXPECT_EQ(engine3d::DepthOffset, 70000000 - 21000 * 171);
  EXPECT_EQ(video::CloseThreshold, 255u);
  EXPECT_EQ(video::ClosePixelCount, 76800u);
  EXPECT_EQ(precalc::InsetOffset, 57800);
}

TEST_F(TorusFlightRun, SlowFramesAdvanceByWholeSteps) {
  // 2.5 steps' worth of time after the frame at threshold 250 advance it by 2:
  // the opening ends on that frame as at exactly 255.
  SlowFrameWhen([](const engine3d_test::Shown& s) { return s.open == 250; }, 2);
  TorusFlight();
  ASSERT_GE(shown.size(), 51u);
  EXPECT_EQ(shown[49].open, 250u);
  EXPECT_EQ(shown[50].path, 53u) << "two steps, then the first main frame's one";
  EXPECT_EQ(shown[50].open, 260u);
}

TEST_F(TorusFlightRun, EscapeEndsTheDemoFromAnyPhase) {
  struct Case {
    uint32_t at;
    size_t framesShown;
  };
  // Held from the frame on record 10 (opening) or 60 (main): no further frame is shown.
  const Case cases[] = {{10, 10}, {60, 59}};
  for (const Case& c : cases) {
    shown.clear();
    EscapeWhen([at = c.at](const engine3d_test::Shown& s) { return s.path == at; });
    EXPECT_EQ(framework::RunPart(TorusFlight), framework::PartExit::Aborted) << c.at;
    EXPECT_EQ(shown.size(), c.framesShown) << c.at;
  }
}

}  // namespace
}  // namespace parts

// The stacked tunnel (parts 9 and 13) and the twin tunnel (parts 11 and 20):
// their viewpoints, layers and the conditions that close them.
#include <gtest/gtest.h>

#include <vector>

#include "parts/tunnel_parts.h"
#include "tunnel_fixture.h"

namespace parts {
namespace {

using tunnel_test::Ending;
using tunnel_test::Position;
using tunnel_test::ScriptedCycle;

// Each test sets PartIndex, plays a scripted cycle through Run and checks what was recorded for
// the shown frames. The position a script gives for frame n, counted from 1, affects the picture
// from frame n + 1 on, which is why the expected lengths read as frames before the closing plus
// frames of the closing.
class StackedTwinTest : public tunnel_test::TunnelTest {
 protected:
  // The first frame as composed by hand from the layer calls, opened at threshold 0.
  void ExpectFirstFrame(const tunnel_test::Shown& got, void (*compose)(const framework::WorkArena&)) {
    // Run leaves the phases where the part took them, so they go back to 0 before the layers are
    // drawn again by hand. The dissolve comes last because it works on the finished FrameBuffer.
    precalc::PhaseU = precalc::PhaseV = 0;
    compose(arena());
    video::OpenThreshold = 0;
    video::OpenPixelCount = 64000;
    video::DissolveIn();
    // The length compared is that of got.picture, so callers must set keepPictures.
    EXPECT_TRUE(std::equal(got.picture.begin(), got.picture.end(), arena().FrameBuffer));
  }
};

// At t = 0 the three viewpoints are (85, 158), (58, 21) and (71, 90).
TEST_F(StackedTwinTest, StackedViewpointsAtTheStart) {
  framework::PartIndex = 9;
  ScriptedCycle cycle;
  cycle.keepPictures = true;
  cycle.maxFrames = 1;
  tunnel_test::Run(RunStackedTunnel, cycle);
  ASSERT_EQ(cycle.shown.size(), 1u);
  // One viewpoint is recorded per frame, the one left by the last layer: here the third.
  EXPECT_EQ(cycle.shown[0].viewX, 71);
  EXPECT_EQ(cycle.shown[0].viewY, 90);
  // The layer calls take their viewpoint from the globals, so each pair is set just before its
  // call. The order matters too: the first call draws the base that the other two add to and mix
  // with.
  ExpectFirstFrame(cycle.shown[0], [](const framework::WorkArena& a) {
    precalc::ViewX = 85, precalc::ViewY = 158;
    precalc::DrawWarpedTunnel(a.MarbleTexture);
    precalc::ViewX = 58, precalc::ViewY = 21;
    precalc::AddTunnelLayer(a.NebulaTexture);
    precalc::ViewX = 71, precalc::ViewY = 90;
    precalc::MixWarpedTunnel(a.MixTexture);
  });
}

// Parts 9 and 13 from the same state draw the same frames; only the order
// at which they close differs.
TEST_F(StackedTwinTest, StackedRunsTheSameForParts9And13) {
  // Both runs start from the same nonzero phases, since the first run would otherwise hand its
  // final phases to the second.
  auto run = [](uint8_t partIndex, Ending ending) {
    precalc::PhaseU = 17;
    precalc::PhaseV = 99;
    framework::PartIndex = partIndex;
    ScriptedCycle cycle;
    cycle.steps = {1, 2, 3};
    cycle.maxFrames = 100;
    // Order 12 lies between the two closing orders: it is past 9 but short of 13, so one script
    // closes part 9 and leaves part 13 running.
    cycle.position = [](int frame) { return Position(frame < 50 ? 5 : 12); };
    EXPECT_EQ(tunnel_test::Run(RunStackedTunnel, cycle), ending);
    return cycle;
  };
  const ScriptedCycle nine = run(9, Ending::PartEnded);
  const ScriptedCycle thirteen = run(13, Ending::ScriptEnded);
  // Twelve closing frames at 21 reach only 252; the thirteenth brings 273 and ends the part.
  ASSERT_EQ(nine.shown.size(), 50u + 13u) << "closing from order 9: 13 frames at 21 per frame";
  ASSERT_EQ(thirteen.shown.size(), 100u) << "part 13 waits for order 13";
  for (size_t f = 0; f < 50; ++f) ASSERT_EQ(nine.shown[f].hash, thirteen.shown[f].hash) << "frame " << f + 1;
}

TEST_F(StackedTwinTest, StackedOrderReachedOnTheFirstFrameNeverOpensFully) {
  framework::PartIndex = 13;
  ScriptedCycle cycle;
  cycle.position = [](int) { return Position(13); };
  ASSERT_EQ(tunnel_test::Run(RunStackedTunnel, cycle), Ending::PartEnded);
  // One frame is shown before the closing takes hold. At 7 per frame, 36 frames reach 252 and the
  // 37th reaches 259.
  ASSERT_EQ(cycle.shown.size(), 1u + 37u);
  // The threshold stays at the 7 of the single opening step, so the closing frames do not go on
  // opening.
  EXPECT_EQ(cycle.shown.back().openThreshold, 7u);
}

// With t1 = 0 and t2 = 100 the viewpoints are (85, 158) and (38, 158).
TEST_F(StackedTwinTest, TwinViewpointsAtTheStart) {
  framework::PartIndex = 11;
  ScriptedCycle cycle;
  cycle.keepPictures = true;
  cycle.maxFrames = 1;
  tunnel_test::Run(RunTwinTunnel, cycle);
  ASSERT_EQ(cycle.shown.size(), 1u);
  EXPECT_EQ(cycle.shown[0].viewX, 38);
  EXPECT_EQ(cycle.shown[0].viewY, 158);
  ExpectFirstFrame(cycle.shown[0], [](const framework::WorkArena& a) {
    precalc::ViewX = 85, precalc::ViewY = 158;
    precalc::DrawWarpedTunnel(a.TealMarbleTexture);
    precalc::ViewX = 38, precalc::ViewY = 158;
    precalc::AddTunnelLayer(a.NebulaTexture);
  });
}

// Below order 40 the part closes once the order reaches PartIndex; from 40 on it closes only at
// row 30 or later, whatever the order. That is why 41/0 does not close although 39/0 does.
TEST(TwinTunnel, ClosingRule) {
  struct Case { uint8_t partIndex, order, row; bool closes; const char* what; };
  const Case cases[] = {
      {20, 39, 0, true, "order 39 with PartIndex 20: below 40 the order alone counts"},
      {20, 19, 63, false, ""},
      {20, 40, 29, false, "order 40 row 29 keeps showing"},
      {20, 40, 30, true, "order 40 row 30 closes"},
      {20, 41, 0, false, "from order 40 on only the row counts"},
      {11, 11, 0, true, "PartIndex 11: orders 11..39 close"},
      {11, 39, 63, true, ""},
      {11, 10, 63, false, ""},
      {11, 40, 29, false, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TwinCloses(Position(c.order, c.row), c.partIndex), c.closes)
        << int{c.partIndex} << " at " << int{c.order} << "/" << int{c.row} << " " << c.what;
}

// Once set the closing stays set, even when a later row is below 30.
TEST_F(StackedTwinTest, TwinClosingStaysSet) {
  framework::PartIndex = 20;
  ScriptedCycle cycle;
  // Only frame 2 meets the condition; row 3 afterwards would not close by itself, so the part can
  // end only if the flag is kept.
  cycle.position = [](int frame) { return frame == 2 ? Position(40, 30) : Position(40, 3); };
  ASSERT_EQ(tunnel_test::Run(RunTwinTunnel, cycle), Ending::PartEnded);
  ASSERT_EQ(cycle.shown.size(), 2u + 37u);
  EXPECT_EQ(cycle.shown[1].closing, 0u);
  for (size_t f = 2; f < cycle.shown.size(); ++f) EXPECT_EQ(cycle.shown[f].closing, 1u) << f;
}

TEST_F(StackedTwinTest, TwinAtOrder40WaitsForRow30) {
  framework::PartIndex = 20;
  ScriptedCycle cycle;
  // Sixty frames exceed the 37 that a closing takes, so a closing wrongly set at row 29 would end
  // the part before the script does.
  cycle.maxFrames = 60;
  cycle.position = [](int) { return Position(40, 29); };
  EXPECT_EQ(tunnel_test::Run(RunTwinTunnel, cycle), Ending::ScriptEnded);
  EXPECT_EQ(cycle.shown.back().closing, 0u);
  EXPECT_EQ(video::OpenPixelCount, 64000u);
  EXPECT_EQ(video::ClosePixelCount, 64000u);
}

}  // namespace
}  // namespace parts

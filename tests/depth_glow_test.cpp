/*
 * Tests the lookup tables and the two screen passes of the depth glow, first against hand-worked
 * values, then form against form. For a pixel, the RadialTable entry plus the ZBuffer entry minus
 * DepthOffset gives a sum s, GlowRamp turns s into a level, and FadeTable maps the colour at that
 * level. The fixture rebuilds the tables and resets the globals before each test, because tests
 * change them. The passes rewrite FrameBuffer in place, so a comparison has to start from a
 * freshly laid or restored frame.
 */
#include "parts/depth_glow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine3d/rasteriser.h"
#include "engine3d/scene.h"
#include "engine3d_arena.h"
#include "engine3d/torus.h"
#include "support/forms.h"

namespace parts {
namespace {

using engine3d::DepthOffset;

// The fields are not masked: red and blue must stay within 0 to 31 and green within 0 to 63, or
// bits spill into the neighbouring field.
uint16_t Rgb(int r, int g, int b) { return static_cast<uint16_t>((r << 11) | (g << 5) | b); }

class Glow : public engine3d_test::ArenaTest {
 protected:
  void SetUp() override {
    ArenaTest::SetUp();
    BuildRadialTable();
    BuildGlowRamp();
    BuildFadeTable();
    DepthOffset = 70000000;
    GlowOpenThreshold = 0;
  }
  // A level is a block of 65536 colours, so level 31 with 0xffff is entry 2097151, the last of the
  // 32 blocks.
  uint16_t Fade(int level, uint16_t c) const { return arena().FadeTable[level * 65536 + c]; }
  static int Index(int x, int y) { return y * 320 + x; }
  // Puts a pixel of colour c at camera-space depth `depth` (world units).
  void Surface(int x, int y, uint16_t c, int32_t depth) {
    arena().FrameBuffer[Index(x, y)] = c;
    // Depth is stored doubled, so depth 6000 adds 12000 to s once DepthOffset is taken off again.
    arena().ZBuffer[Index(x, y)] = 2 * depth + DepthOffset;
  }
};

TEST_F(Glow, FadeTableLevels) {
  for (uint32_t c = 0; c < 65536; ++c) ASSERT_EQ(Fade(17, c), c) << "level 17 is the identity";
  struct Case {
    int level;
    uint16_t in, out;
  };
  // Levels 0 to 16 subtract the level from red and blue and twice the level from green; from 17 up
  // only red changes, gaining the level minus 17.
  const Case cases[] = {
      {31, 0xffff, 0xffff},
      {10, 0x7bef, 0x2965},  // red 15, green 31, blue 15 -> 5, 11, 5
      {0, 0x1234, 0x1234},
      {16, Rgb(20, 40, 16), Rgb(4, 8, 0)},
      {16, Rgb(15, 31, 15), 0},            // every field clamps at 0
      {18, Rgb(30, 7, 9), Rgb(31, 7, 9)},
      {31, Rgb(10, 63, 31), Rgb(24, 63, 31)},  // red + 14
      {31, Rgb(20, 0, 0), Rgb(31, 0, 0)},      // clamped at 31
  };
  for (const Case& c : cases) EXPECT_EQ(Fade(c.level, c.in), c.out) << "level " << c.level << " colour " << c.in;
}

TEST_F(Glow, RampRunsAndRadialTable) {
  struct Case {
    uint32_t index;
    uint8_t level;
  };
  // Neighbouring indices pin the edges of the runs: 10 down to 1 in steps of 320 entries from
  // 7500, then 17 up to 30 in steps of 200 from 10700, then 31.
  const Case cases[] = {{0, 10},     {7499, 10},   {7500, 10},   {7819, 10},   {7820, 9},    {10380, 1},
                        {10699, 1},  {10700, 17},  {10899, 17},  {10900, 18},  {13499, 30},  {13500, 31},
                        {100499, 31}};
  for (const Case& c : cases) EXPECT_EQ(arena().GlowRamp[c.index], c.level) << c.index;
  EXPECT_EQ(arena().GlowRamp[100500], 0);  // the buffer's margin
  // 31684 is 178 squared, so entries are negative within 178 pixels of (160, 110) and positive in
  // the far corners: (0, 0) gives 6016.
  EXPECT_EQ(arena().RadialTable[Index(160, 110)], -31684);
  EXPECT_EQ(arena().RadialTable[Index(0, 0)], 160 * 160 + 110 * 110 - 31684);
  EXPECT_EQ(arena().RadialTable[Index(319, 239)], 159 * 159 + 129 * 129 - 31684);
}

TEST_F(Glow, LevelFollowsDistanceFromCentreAndDepth) {
  const uint16_t grey = Rgb(15, 31, 15);
  struct Case {
    const char* what;
    int x, y;
    int32_t depth;
    int level;
  };
  // The levels fit GlowRamp at index -s: 9184 is 1684 past 7500, five whole steps of 320, hence 10
  // - 5 = 5; 11684 is 984 past 10700, four steps of 200, hence 17 + 4 = 21.
  const Case cases[] = {
      {"centre, depth 0: s = -31684", 160, 110, 0, 31},
      {"distance 100, depth 0: s = -21684", 260, 110, 0, 31},
      {"distance 150, depth 0: s = -9184", 310, 110, 0, 5},
      {"distance 100, depth 6000: s = -21684 + 12000", 160, 210, 6000, 4},
      {"distance 100, depth 5000: s = -21684 + 10000", 160, 210, 5000, 21},
      {"centre, depth 16000: s >= 0", 160, 110, 16000, 10},
      {"centre, far behind: out of the ramp", 160, 110, -2000000, 31},
  };
  for (const Case& c : cases) {
    Surface(c.x, c.y, grey, c.depth);
    DepthGlow();
    EXPECT_EQ(arena().FrameBuffer[Index(c.x, c.y)], Fade(c.level, grey)) << c.what;
  }
}

TEST_F(Glow, BlackStaysBlackAndUncoveredPixelsStayDark) {
  engine3d::ClearZBuffer();
  engine3d::ClearFrame();
  // Depth 0 at the centre means level 31, which raises red by 14, so black survives only if the
  // pass leaves colour 0 alone.
  Surface(160, 110, 0, 0);  // covered, but black
  DepthGlow();
  for (int p = 0; p < engine3d::kScreenPixels; ++p) ASSERT_EQ(arena().FrameBuffer[p], 0) << p;
  // No DissolveMap byte exceeds 255, so the opening blacks out nothing by itself here.
  GlowOpenThreshold = 255;
  DepthGlowOpening();
  for (int p = 0; p < engine3d::kScreenPixels; ++p) ASSERT_EQ(arena().FrameBuffer[p], 0) << p;
}

TEST_F(Glow, OpeningBlacksPixelsAboveTheThreshold) {
  const uint16_t grey = Rgb(15, 31, 15);
  Surface(160, 110, grey, 0);
  Surface(161, 110, grey, 0);
  arena().DissolveMap[Index(160, 110)] = 40;
  arena().DissolveMap[Index(161, 110)] = 41;
  GlowOpenThreshold = 40;
  DepthGlowOpening();
  EXPECT_EQ(arena().FrameBuffer[Index(160, 110)], Fade(31, grey));
  EXPECT_EQ(arena().FrameBuffer[Index(161, 110)], 0);
}

TEST_F(Glow, EveryFormOfTheFadeTableIsTheReference) {
  BuildFadeTableReference();
  // Copied out because every form builds into the same arena table.
  const std::vector<uint16_t> fade(arena().FadeTable, arena().FadeTable + 32 * 65536);
  formtest::ForEachForm(BuildFadeTableForms(), [&](GlowPass* build) {
    std::fill(arena().FadeTable, arena().FadeTable + 32 * 65536, 0);
    build();
    EXPECT_TRUE(std::equal(fade.begin(), fade.end(), arena().FadeTable));
  });
}

// Every form of both passes against the reference: over rendered torus
// frames, and over noisy colours and depths across every run of the ramp and
// beyond it on both sides, including depths that wrap the 32-bit sum.
class GlowForms : public Glow {
 protected:
  using Start = std::vector<uint16_t>;
  std::vector<uint16_t> Run(const Start& start, GlowPass* pass) const {
    // Only the frame is put back; ZBuffer and DissolveMap are shared by all runs.
    std::copy(start.begin(), start.end(), arena().FrameBuffer);
    pass();
    return std::vector<uint16_t>(arena().FrameBuffer, arena().FrameBuffer + engine3d::kScreenPixels);
  }
  void ExpectEveryFormAsReference(const Start& start) const {
    for (auto forms : {DepthGlowForms(), DepthGlowOpeningForms()}) {
      const std::vector<uint16_t> want = Run(start, forms.Reference());
      formtest::ForEachForm(forms, [&](GlowPass* pass) { EXPECT_EQ(Run(start, pass), want); });
    }
  }
};

TEST_F(GlowForms, OverTorusFrames) {
  engine3d::BuildTorus(1900, 2601);
  engine3d::BuildCameraPath();
  engine3d::SceneTexture = arena().SoftMarbleTexture;
  for (uint32_t i = 0; i < 65536; ++i) arena().SoftMarbleTexture[i] = static_cast<uint16_t>(i * 40503u);
  for (int p = 0; p < engine3d::kScreenPixels; ++p) arena().DissolveMap[p] = static_cast<uint8_t>(p * 7);
  for (uint32_t record : {0u, 90u, 260u}) {
    SCOPED_TRACE("record " + std::to_string(record));
    engine3d::PathCursor = record;
    DepthOffset = 70000000 - 21000 * static_cast<int32_t>(record);
    // The cast keeps the low byte, so record 260 gives threshold 4.
    GlowOpenThreshold = static_cast<uint8_t>(record);
    engine3d::ClearZBuffer();
    engine3d::ClearFrame();
    engine3d::RenderScene();
    ExpectEveryFormAsReference(Start(arena().FrameBuffer, arena().FrameBuffer + engine3d::kScreenPixels));
  }
}

TEST_F(GlowForms, OverNoise) {
  uint32_t x = 99;
  const auto next = [&] { return x = x * 1103515245u + 12345u; };
  const uint32_t spans[] = {20000, 40000, 2000000000};  // depths within +-span of DepthOffset, wrapping
  for (int p = 0; p < engine3d::kScreenPixels; ++p) {
    arena().FrameBuffer[p] = next() % 5 == 0 ? 0 : static_cast<uint16_t>(next() >> 16);
    const uint32_t span = spans[next() % 3];
    // The remainder minus span may wrap below zero in unsigned arithmetic, and adding DepthOffset
    // brings it back: remainder 0 with span 20000 gives DepthOffset - 20000.
    arena().ZBuffer[p] = static_cast<int32_t>(static_cast<uint32_t>(DepthOffset) + next() % (2u * span) - span);
    arena().DissolveMap[p] = static_cast<uint8_t>(next() >> 24);
  }
  const Start start(arena().FrameBuffer, arena().FrameBuffer + engine3d::kScreenPixels);
  for (const uint8_t threshold : {0, 77, 255}) {
    SCOPED_TRACE("threshold " + std::to_string(threshold));
    GlowOpenThreshold = threshold;
    ExpectEveryFormAsReference(start);
  }
}

}  // namespace
}  // namespace parts

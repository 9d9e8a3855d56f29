// The flower tunnel: its table, the window into it, the scroll through the
// texture run, the bouncing origin, and the part's frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "parts/flower_table.h"
#include "parts/tunnel_parts.h"
#include "precalc/layer_sums.h"
#include "precalc/layers.h"
#include "platform/machine.h"
#include "tunnel_fixture.h"
#include "support/forms.h"

namespace parts {
namespace {

using tunnel_test::Ending;
using tunnel_test::Position;
using tunnel_test::ScriptedCycle;

constexpr int kEntries = kFlowerColumns * kFlowerRows;

class FlowerTunnelTest : public tunnel_test::TunnelTest {
 protected:
  void SetUp() override {
    TunnelTest::SetUp();
    framework::PartIndex = 8;
  }
  const uint8_t* Textures() { return reinterpret_cast<const uint8_t*>(arena().NebulaTexture); }
  uint16_t TexelAt(uint32_t byteOffset) {
    uint16_t v;
    std::memcpy(&v, Textures() + byteOffset, 2);
    return v;
  }
};

// Entries worked out by hand at high precision: angle a = round(atan2(x, y) *
// 128/pi), depth d = round((2500 + 1000 sin(4a pi/128)) / r), entry 2 (a mod
// 256 + 256 (d mod 256)).
TEST(FlowerTable, EntriesOfKnownPoints) {
  struct Case { int x, y; uint32_t entry; const char* what; };
  const Case cases[] = {
      {0, 0, 0, "the centre has no angle and no depth"},
      {1, 0, 2 * (64 + 256 * (2500 % 256)), "angle +pi/2 right of the axis"},
      {-1, 0, 2 * (192 + 256 * (2500 % 256)), "angle -pi/2: a = -64"},
      {0, 1, 2 * (0 + 256 * (2500 % 256)), ""},
      {0, -1, 2 * (128 + 256 * (2500 % 256)), "atan2(0, y < 0) is +pi: a = 128"},
      {-320, -200, 2898, "top-left entry: a = -87, d = 5"},
      {319, 279, 2630, "bottom-right entry: a = 35, d = 5"},
      {100, 100, 9280, "a = 32, d = 18"},
      {-37, 5, 41354, "a = -59, d = 80"},
      {3, -4, 68300, "a = 102, d = 389 wraps"},
      {200, -150, 6324, "a = 90, d = 12"},
  };
  for (const Case& c : cases) EXPECT_EQ(FlowerEntry(c.x, c.y), c.entry) << c.x << "," << c.y << " " << c.what;
}

TEST_F(FlowerTunnelTest, FastTableEqualsTheReferenceEverywhereAndRunsIntoZBuffer) {
  auto& a = arena();
  std::vector<uint32_t> want(kEntries);
  reference::BuildFlowerTable(want.data());
  // A sentinel just past the table's end in ZBuffer.
  uint8_t* zbuffer = reinterpret_cast<uint8_t*>(a.ZBuffer);
  constexpr uint32_t kTableInZBuffer = 1228800 - 1028096;  // 200704 bytes
  std::memset(zbuffer + kTableInZBuffer, 0xA5, 16);
  BuildFlowerTable();
  int mismatches = 0;
  for (int e = 0; e < kEntries; ++e)
    if (a.FlowerTable[e] != want[e] && mismatches++ < 10)
      ADD_FAILURE() << "entry (" << e % 640 << ", " << e / 640 << "): " << a.FlowerTable[e] << " != " << want[e];
  EXPECT_EQ(mismatches, 0);
  // Every form directly, whichever the build chose.
  formtest::ForEachForm(FlowerTableForms(), [&](FlowerTableLoop* build) {
    std::vector<uint32_t> table(kEntries);
    build(table.data());
    EXPECT_EQ(table, want);
  });
  // The tail lies in the first 200704 bytes of ZBuffer, from entry (384, 401) on.
  uint32_t first;
  std::memcpy(&first, zbuffer, 4);
  EXPECT_EQ(first, FlowerEntry(384 - 320, 401 - 200));
  uint32_t last;
  std::memcpy(&last, zbuffer + kTableInZBuffer - 4, 4);
  EXPECT_EQ(last, FlowerEntry(319, 279));
  EXPECT_EQ(zbuffer[kTableInZBuffer], 0xA5) << "nothing beyond the table";
}

// A table whose entry e points at texel e mod 65536 of a texture whose texel
// i holds i: every pixel shows which entry it read.
class FlowerWindowTest : public FlowerTunnelTest {
 protected:
  void SetUp() override {
    FlowerTunnelTest::SetUp();
    for (int e = 0; e < kEntries; ++e) arena().FlowerTable[e] = 2u * static_cast<uint32_t>(e & 0xFFFF);
    for (int i = 0; i < 65536; ++i) arena().NebulaTexture[i] = static_cast<uint16_t>(i);
  }
};

TEST_F(FlowerWindowTest, EveryPixelReadsItsEntry) {
  struct Case { int32_t wx, wy; };
  const Case cases[] = {{160, 100}, {0, 0}, {320, 200}, {320, 0}, {0, 200}, {1, 137}, {319, 80}};
  for (const Case& c : cases) {
    formtest::ForEachForm(FlowerTunnelForms(), [&](FlowerTunnelLoop* draw) {
      draw(arena().FrameBuffer, arena().FlowerTable, Textures(), c.wx, c.wy, 0);
      for (int r = 0; r < 200; ++r)
        for (int col = 0; col < 320; ++col) {
          // Row 280 + r - wy, column 319 + c - wx; with wx = 320 column -1 of a
          // row is the last entry of the row above.
          const int e = 640 * (280 + r - c.wy) + (319 + col - c.wx);
          ASSERT_EQ(Pixel(col, r), static_cast<uint16_t>(e)) << c.wx << "," << c.wy << " at " << col << "," << r;
        }
    });
    if (HasFatalFailure()) return;
  }
  fast::DrawFlowerTunnel(arena().FrameBuffer, arena().FlowerTable, Textures(), 320, 100, 0);
  EXPECT_EQ(Pixel(0, 5), static_cast<uint16_t>(640 * (280 + 5 - 100) - 1)) << "wx = 320: the row above";
  fast::DrawFlowerTunnel(arena().FrameBuffer, arena().FlowerTable, Textures(), 319, 100, 0);
  EXPECT_EQ(Pixel(0, 5), static_cast<uint16_t>(640 * (280 + 5 - 100))) << "wx = 319: its own row";
}

TEST_F(FlowerTunnelTest, EveryFormDrawsAsTheReferenceOverTheWholeScroll) {
  BuildFlowerTable();
  Noise(arena().NebulaTexture, 3 * 135168 / 2, 9);  // the whole texture run
  std::vector<uint16_t> want(tunnel_test::kPicture);
  struct Case { int32_t wx, wy; uint32_t s; };
  const Case cases[] = {{160, 100, 0}, {0, 0, 516}, {320, 200, 262140}, {320, 80, 131072}, {7, 199, 131068}};
  for (const Case& c : cases) {
    reference::DrawFlowerTunnel(want.data(), arena().FlowerTable, Textures(), c.wx, c.wy, c.s);
    formtest::ForEachForm(FlowerTunnelForms(), [&](FlowerTunnelLoop* draw) {
      std::fill(arena().FrameBuffer, arena().FrameBuffer + tunnel_test::kPicture, uint16_t{0xDEAD});
      draw(arena().FrameBuffer, arena().FlowerTable, Textures(), c.wx, c.wy, c.s);
      ASSERT_TRUE(std::equal(want.begin(), want.end(), arena().FrameBuffer)) << c.wx << "," << c.wy << " s " << c.s;
    });
    if (HasFatalFailure()) return;
  }
}

// The flower with the marble added in one pass against the two reference
// loops, over a table of noise (entries the mask must cut into the run) and
// noisy textures and maps: with the layer tables laid out, from a marble they
// were not made from, and without them.
TEST_F(FlowerTunnelTest, EveryFlowerWithMarbleFormDrawsAsTheReference) {
  auto& a = arena();
  Noise(reinterpret_cast<uint16_t*>(a.FlowerTable), 2 * kEntries, 61);
  Noise(a.NebulaTexture, 3 * 135168 / 2, 62);
  Noise(a.MarbleTexture, 65536, 63);
  Noise(a.LargeTunnelMap, 640 * 400, 64);
  std::vector<uint16_t> other(65536);
  Noise(other.data(), other.size(), 65);
  std::vector<uint32_t> tables(precalc::kLayerSumTableBytes / 4);
  precalc::UseLayerSumTables(tables.data());
  struct Case { int32_t wx, wy; uint32_t s; uint8_t u, v; int x, y; bool tables, ownMarble; };
  const Case cases[] = {{160, 100, 0, 0, 0, 85, 100, true, true},      {0, 0, 262140, 255, 255, 160, 200, true, true},
                        {320, 200, 131072, 77, 3, 0, 0, true, true},   {7, 199, 516, 1, 254, 62, 187, true, false},
                        {320, 80, 131068, 128, 128, 108, 113, false, true}};
  std::vector<uint16_t> want(tunnel_test::kPicture);
  for (const Case& c : cases) {
    precalc::UseLayerSumTables(c.tables ? tables.data() : nullptr);
    precalc::PhaseU = c.u;
    precalc::PhaseV = c.v;
    const uint16_t* map = a.LargeTunnelMap + 640 * c.y + 2 * c.x;
    const uint16_t* marble = c.ownMarble ? a.MarbleTexture : other.data();
    FlowerMarbleForms().Reference()(a.FrameBuffer, a.FlowerTable, Textures(), c.wx, c.wy, c.s, map, marble);
    std::copy(a.FrameBuffer, a.FrameBuffer + want.size(), want.begin());
    formtest::ForEachForm(FlowerMarbleForms(), [&](FlowerMarbleLoop* draw) {
      std::fill(a.FrameBuffer, a.FrameBuffer + tunnel_test::kPicture, uint16_t{0xDEAD});
      draw(a.FrameBuffer, a.FlowerTable, Textures(), c.wx, c.wy, c.s, map, marble);
      ASSERT_TRUE(std::equal(want.begin(), want.end(), a.FrameBuffer)) << c.wx << "," << c.wy << " s " << c.s;
    });
    if (HasFatalFailure()) break;
  }
  precalc::UseLayerSumTables(nullptr);
}

// The centre of the flower (entry 0) lies at column wx + 1, row wy - 80 and
// shows the texel at byte offset s.
TEST_F(FlowerTunnelTest, CentreShowsTheTexelAtTheScroll) {
  BuildFlowerTable();
  Noise(arena().NebulaTexture, 3 * 135168 / 2, 10);
  struct Case { int32_t wx, wy; uint32_t s; };
  const Case cases[] = {{160, 100, 0}, {0, 80, 1032}, {318, 200, 262140}, {50, 137, 140000}};
  for (const Case& c : cases) {
    gFlowerView = {c.wx, c.wy, 1, 1, c.s};
    DrawFlowerTunnel();
    EXPECT_EQ(Pixel(c.wx + 1, c.wy - 80), TexelAt(c.s)) << c.wx << "," << c.wy << " s " << c.s;
    EXPECT_EQ(gFlowerView.s, (c.s + 516) & 0x3FFFC) << "one scroll step per drawn frame";
  }
}

TEST(FlowerBounce, TurnsAtTheLimits) {
  struct Case { FlowerView before; int32_t wx, dx, wy, dy; const char* what; };
  const Case cases[] = {
      {{319, 199, 1, 1}, 320, -1, 200, -1, "touches 320 and 200, turns for the next step"},
      {{320, 200, -1, -1}, 319, -1, 199, -1, "back from the limits"},
      {{1, 1, -1, -1}, 0, 1, 0, 1, "touches 0"},
      {{0, 0, 1, 1}, 1, 1, 1, 1, ""},
      {{160, 100, 1, -1}, 161, 1, 99, -1, ""},
  };
  for (const Case& c : cases) {
    FlowerView v = c.before;
    BounceView(v);
    EXPECT_EQ(v.wx, c.wx) << c.what;
    EXPECT_EQ(v.dx, c.dx) << c.what;
    EXPECT_EQ(v.wy, c.wy) << c.what;
    EXPECT_EQ(v.dy, c.dy) << c.what;
  }
}

// A frame of 5 steps bounces inside the frame; the scroll moves once per
// frame; the sway stands at t = 0 on the first frame; order 8 closes.
TEST_F(FlowerTunnelTest, FrameStepsBounceTheWindowWithinOneFrame) {
  BuildFlowerTable();
  gFlowerView = {318, 198, 1, 1, 0};
  ScriptedCycle cycle;
  cycle.keepPictures = true;
  cycle.steps = {5, 1};
  cycle.position = [](int frame) { return Position(frame < 3 ? 7 : 8); };
  ASSERT_EQ(tunnel_test::Run(RunFlowerTunnel, cycle), Ending::PartEnded);
  EXPECT_FALSE(cycle.tookClock) << "the first FrameStep counts from the previous part's last frame";
  const FlowerView& v = cycle.shown[0].flower;
  EXPECT_EQ(v.wx, 317);
  EXPECT_EQ(v.dx, -1);
  EXPECT_EQ(v.wy, 197);
  EXPECT_EQ(v.dy, -1);
  EXPECT_EQ(v.s, 516u);
  EXPECT_EQ(cycle.shown[1].flower.s, 1032u) << "a scroll step per frame, not per FrameStep";
  EXPECT_EQ(cycle.shown[0].viewX, 85);
  EXPECT_EQ(cycle.shown[0].viewY, 173);
  EXPECT_EQ(cycle.shown.size(), 3u + 37u) << "closing after frame 3, 37 frames";

  // The first frame: the flower at the window before the bounce, the marble
  // layer added at the sway's start, the opening at threshold 0.
  precalc::PhaseU = precalc::PhaseV = 0;
  precalc::ViewX = 85;
  precalc::ViewY = 173;
  gFlowerView = {318, 198, 1, 1, 0};
  DrawFlowerTunnel();
  precalc::AddTunnelLayer(arena().MarbleTexture);
  video::OpenThreshold = 0;
  video::OpenPixelCount = 64000;
  video::DissolveIn();
  const auto& got = cycle.shown[0].picture;
  EXPECT_TRUE(std::equal(got.begin(), got.end(), arena().FrameBuffer));
}

TEST(FlowerStart, TheClockIsNotTakenAgain) {
  platform::Machine machine;
  platform::ScopedMachine scope(machine);
  const uint32_t saved = framework::LastClock;
  framework::LastClock = 123456;
  RealCycle().Start(false);
  EXPECT_EQ(framework::LastClock, 123456u);
  framework::LastClock = saved;
}

}  // namespace
}  // namespace parts

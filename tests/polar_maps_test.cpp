/*
 * Checks the polar lookup maps at both picture sizes, and the sine table. A map entry packs an
 * angle of 256 steps per turn in its high byte, with the low byte of a depth (tunnel map) or a
 * radius (disc map) beneath it. The arena tests build the maps first and then read them through
 * the arena's pointers, while the comparison of the forms works on vectors of its own.
 */
#include "precalc/polar_maps.h"

#include <gtest/gtest.h>

#include <vector>

#include "precalc_fixture.h"
#include "support/forms.h"

namespace precalc {
namespace {

using PolarMapTest = precalc_test::ArenaTest;

struct EntryCase {
  int column, row;
  // Whole expected words: the top-left tunnel entry is 23 * 256 + 40 = 5928, and its disc entry is
  // 23 * 256 + 189 = 6077.
  uint16_t tunnel, disc;
  const char* what;
};

TEST_F(PolarMapTest, SmallMapEntries) {
  BuildSmallMaps();
  const EntryCase cases[] = {
      {0, 0, 5928, 6077, "top-left: angle 23, depth 40, radius 189"},
      {160, 100, 0, 0, "centre"},
      {159, 100, 76, 1, "left of the centre: angle 0, depth 7500 mod 256"},
      {161, 100, 128 * 256 + 76, 128 * 256 + 1, "right of the centre: angle 128"},
      {160, 99, 64 * 256 + 76, 64 * 256 + 1, "above the centre: angle 64"},
      {160, 101, 192 * 256 + 76, 192 * 256 + 1, "below the centre: angle 192"},
      {136, 100, 56, 24, "d = 24: 312.5 rounds to even 312 (mod 256: 56)"},
      {40, 100, 62, 120, "d = 120: 62.5 rounds to even 62"},
      {280, 100, 128 * 256 + 62, 128 * 256 + 120, "d = 120 on the right"},
      {152, 100, 170, 8, "d = 8: 937.5 rounds to 938 (mod 256: 170)"},
  };
  const uint16_t* tunnel = arena().SmallTunnelMap;
  const uint16_t* disc = arena().SmallDiscMap;
  for (const auto& c : cases) {
    EXPECT_EQ(tunnel[c.row * 320 + c.column], c.tunnel) << c.what;
    EXPECT_EQ(disc[c.row * 320 + c.column], c.disc) << c.what;
  }
  // The disc map lies 128000 bytes after the tunnel map.
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(disc) - reinterpret_cast<const uint8_t*>(tunnel), 128000);
}

TEST_F(PolarMapTest, LargeMapEntries) {
  BuildLargeMaps();
  const EntryCase cases[] = {
      {0, 0, 23 * 256 + 20, 23 * 256 + 121, "top-left: radius 377 wraps to 121, depth 20"},
      {320, 200, 0, 0, "centre"},
      {319, 200, 76, 1, "left of the centre"},
      {321, 200, 128 * 256 + 76, 128 * 256 + 1, "right of the centre"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(arena().LargeTunnelMap[c.row * 640 + c.column], c.tunnel) << c.what;
    EXPECT_EQ(arena().LargeDiscMap[c.row * 640 + c.column], c.disc) << c.what;
  }
}

// Both maps are built before either is read, so a large build that disturbed the angles on the
// small map's axes would fail here.
TEST_F(PolarMapTest, AxesThroughTheCentre) {
  BuildSmallMaps();
  BuildLargeMaps();
  struct Map { const uint16_t* tunnel; int width, height; };
  for (const Map m : {Map{arena().SmallTunnelMap, 320, 200}, Map{arena().LargeTunnelMap, 640, 400}}) {
    const int cx = m.width / 2, cy = m.height / 2;
    for (int c = 0; c < m.width; ++c) {
      // The centre has no direction and its entry is 0, which would fail the 128 expected from cx
      // on.
      if (c == cx) continue;
      ASSERT_EQ(m.tunnel[cy * m.width + c] >> 8, c < cx ? 0 : 128) << m.width << " column " << c;
    }
    for (int r = 0; r < m.height; ++r) {
      if (r == cy) continue;
      ASSERT_EQ(m.tunnel[r * m.width + cx] >> 8, r < cy ? 64 : 192) << m.width << " row " << r;
    }
  }
}

TEST(PolarMapBuild, EveryFormBuildsTheReferenceMaps) {
  struct Size { int width, height; };
  for (const Size s : {Size{320, 200}, Size{640, 400}}) {
    const size_t n = static_cast<size_t>(s.width) * s.height;
    std::vector<uint16_t> t1(n), d1(n);
    reference::BuildMaps(t1.data(), d1.data(), s.width, s.height);
    formtest::ForEachForm(MapForms(), [&](MapLoop* build) {
      // Fresh zeroed vectors for each form keep one form's output from hiding entries that the
      // next leaves unwritten.
      std::vector<uint16_t> t2(n), d2(n);
      build(t2.data(), d2.data(), s.width, s.height);
      EXPECT_EQ(t1, t2) << s.width;
      EXPECT_EQ(d1, d2) << s.width;
    });
  }
}

TEST(SineTable, Entries) {
  BuildSine();
  struct Case { int i, value; };
  // Values round to the nearest: 63 * sin(2 * pi / 256) is about 1.55, giving 2 at index 1 and -2
  // at 255.
  const Case cases[] = {{0, 0}, {32, 45}, {64, 63}, {128, 0}, {192, -63}, {255, -2}, {1, 2}};
  for (const auto& c : cases) EXPECT_EQ(Sine63[c.i], c.value) << c.i;
}

}  // namespace
}  // namespace precalc

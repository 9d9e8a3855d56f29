/*
 * Pins down the relief effect piece by piece with hand-worked values: the random generator, line
 * and curve drawing, the light map, the bump table and the shading pass. The drawing tests work on
 * local buffers, while the table tests run on arena memory that the fixture sets up and reach it
 * through gArena. Shading ties the tables together: a bump entry plus LightOffset picks a light
 * map entry, which is added to the texture pixel with each colour field clamped. The last test
 * holds every shading form to the reference output.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/work_arena.h"
#include "precalc/spread_sums.h"
#include "support/arena.h"
#include "parts/relief_builder.h"
#include "parts/relief_light.h"
#include "support/forms.h"

namespace parts {
namespace {

TEST(ReliefRandom, FirstThreeDots) {
  ReliefSeed = 0x1111;
  const uint32_t seeds[] = {0x2000146b, 0xe40014d6, 0x5c8014e4};
  // Each dot is the new seed's high word scaled to the range: 0x2000 * 64000 / 65536 = 8000.
  const uint32_t dots[] = {8000, 57000, 23125};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ReliefRandom(0, 64000), dots[i]);
    EXPECT_EQ(ReliefSeed, seeds[i]);
    ReliefSeedAddLow(4);
  }
  ReliefSeed = 0x12FF;
  ReliefSeedAddLow(4);
  EXPECT_EQ(ReliefSeed, 0x1203u) << "no carry out of the low byte";
}

// Returns the offsets of the zeroed pixels in ascending order, so the order in which DrawLine
// plots them does not matter.
std::vector<int> LinePixels(int x1, int y1, int x2, int y2) {
  std::vector<uint8_t> pic(320 * 200, 255);
  DrawLine(pic.data(), x1, y1, x2, y2);
  std::vector<int> set;
  for (int p = 0; p < 320 * 200; ++p)
    if (pic[p] == 0) set.push_back(p);
  return set;
}

TEST(DrawLine, Cracks) {
  EXPECT_EQ(LinePixels(5, 5, 5, 5), std::vector<int>{5 * 320 + 5}) << "a one-pixel crack";
  // Halves round towards the larger y: x = 1 lies at y 0.5 and lands in row 1, offset 321.
  EXPECT_EQ(LinePixels(4, 2, 0, 0), (std::vector<int>{0, 321, 322, 643, 644})) << "x-major, ends swapped";
  EXPECT_EQ(LinePixels(0, 3, 3, 0), (std::vector<int>{3, 322, 641, 960})) << "slope 1, upwards";
  EXPECT_EQ(LinePixels(1, 0, 2, 4), (std::vector<int>{1, 321, 642, 962, 1282})) << "y-major";
  EXPECT_EQ(LinePixels(7, 9, 7, 6).size(), 4u);
}

TEST(DrawSineCurve, CurveAboveTheTopIsSkipped) {
  // The picture with guard rows around it: nothing may land outside.
  std::vector<uint16_t> guarded(320 * 260, 0xFFFF);
  uint16_t* picture = guarded.data() + 320 * 30;
  DrawSineCurve(picture, 40);
  for (int p = 0; p < 320 * 30; ++p) ASSERT_EQ(guarded[p], 0xFFFF) << "above the picture at " << p;
  int drawn = 0;
  for (int p = 0; p < 320 * 200; ++p) drawn += picture[p] == 0;
  EXPECT_LT(drawn, 320);  // the columns whose point lies above row 0 drew nothing
  EXPECT_GT(drawn, 200);
}

class ReliefTables : public ::testing::Test {
 protected:
  void SetUp() override { block.Use(); }
  // The last test's sum tables are a local vector, so a pointer left by an early return must not
  // outlive the test.
  void TearDown() override { UseReliefSumTables(nullptr); }
  support::SavedArena saved;
  support::ArenaBlock block;
};

TEST_F(ReliefTables, LightMapSpotAndMask) {
  std::vector<uint8_t> ball(65536, 1);
  ball[10] = 0;
  BuildLightMap(ball.data());
  const uint16_t* lm = framework::gArena.LightMap;
  auto grey = [](int g) { return static_cast<uint16_t>((g >> 3) << 11 | (g >> 2) << 5 | (g >> 3)); };
  EXPECT_EQ(lm[128 * 256 + 129], grey(141)) << "beside the centre";
  EXPECT_EQ(lm[128 * 256 + 128], lm[128 * 256 + 127]) << "the centre takes its left neighbour";
  uint16_t brightest = 0;
  // Grey raises all three fields together, so the largest packed value is also the brightest.
  for (int i = 0; i < 65536; ++i) brightest = std::max(brightest, lm[i]);
  EXPECT_EQ(brightest, grey(142));
  EXPECT_EQ(brightest, 0x8c71);
  EXPECT_EQ(lm[10], 0) << "ball.raw 0: no light";
  EXPECT_EQ(lm[0], grey(83)) << "the corner";
}

TEST_F(ReliefTables, BumpTableBorderAndFlatRelief) {
  BuildBumpTable();  // a flat relief (all 0)
  const uint16_t* bt = framework::gArena.BumpTable;
  for (int x = 0; x < 320; ++x) {
    EXPECT_EQ(bt[x], 0);
    EXPECT_EQ(bt[199 * 320 + x], 0);
  }
  for (int y = 0; y < 200; ++y) EXPECT_EQ(bt[y * 320 + 2] | bt[y * 320 + 317], 0);
  // Without relief: column 128 - (x-160)/2, row 128 - (y-100)/2 (shifts round down).
  EXPECT_EQ(bt[100 * 320 + 160], 128 + 256 * 128);
  // (3-160)/2 is -78.5 and (3-100)/2 is -48.5; rounding down gives -79 and -49, where truncation
  // would give -78 and -48.
  EXPECT_EQ(bt[3 * 320 + 3], (128 + 79) + 256 * (128 + 49));
}

TEST_F(ReliefTables, ShadeAddsTheLightFoundThroughTheTable) {
  const framework::WorkArena& a = framework::gArena;
  a.BumpTable[0] = 300;  // a low part of 300 reaches column 44 of the next row
  a.LightMap[256 + 44] = 0x0801;
  a.ReliefTexture[0] = 0xF800;
  a.ReliefTexture[1] = 0xFFFF;
  a.LightMap[0] = 0x1234;
  LightOffset = 0;
  ShadeRelief();
  EXPECT_EQ(a.FrameBuffer[0], 0xF801) << "red clamps at 31";
  // Entry 1 is 0, so 0x1234 is added to white and every field clamps.
  EXPECT_EQ(a.FrameBuffer[1], 0xFFFF);
  EXPECT_EQ(a.FrameBuffer[2], 0x1234) << "border entries are 0: every one gets the pixel at LightOffset";
  EXPECT_EQ(LightOffsetAt(0), 15596);
}

TEST_F(ReliefTables, EveryFormShadesAsTheReference) {
  // Noisy tables: every entry, carry and clamp case occurs somewhere.
  const framework::WorkArena& a = framework::gArena;
  uint32_t x = 12345;
  // The fixed start value makes a failure repeatable; the high half is taken because the low bits
  // of such a generator repeat quickly.
  const auto next = [&] { return static_cast<uint16_t>((x = x * 1103515245u + 12345u) >> 16); };
  for (int i = 0; i < 320 * 200; ++i) a.BumpTable[i] = next();
  for (int i = 0; i < 65536; ++i) a.LightMap[i] = next();
  for (int i = 0; i < 320 * 200; ++i) a.ReliefTexture[i] = next();
  std::vector<uint16_t> expected(320 * 200);
  std::vector<uint32_t> sumTables(kReliefSumTableBytes / 4);
  precalc::MakeSaturatedSums();
  for (void* tables : {static_cast<void*>(sumTables.data()), static_cast<void*>(nullptr)}) {
    SCOPED_TRACE(tables ? "sum tables given" : "no sum tables");
    UseReliefSumTables(tables);
    for (const uint16_t offset : {0, 1, 15596, 0x8000, 0xFFFF}) {
      LightOffset = offset;
      reference::ShadeRelief();
      // The forms draw into the same FrameBuffer, so the reference picture is copied out first.
      std::memcpy(expected.data(), a.FrameBuffer, expected.size() * 2);
      formtest::ForEachForm(ShadeReliefForms(), [&](ShadePass* shade) {
        // Without this fill, a form that skipped pixels could pass on those left by the previous
        // run.
        std::memset(a.FrameBuffer, 0x5A, expected.size() * 2);
        shade();
        ASSERT_EQ(std::memcmp(expected.data(), a.FrameBuffer, expected.size() * 2), 0) << "offset " << offset;
      });
      // A failed ASSERT leaves only the lambda, so the loops have to be stopped here.
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
}  // namespace parts

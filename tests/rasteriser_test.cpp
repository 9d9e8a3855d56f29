#include "engine3d/rasteriser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine3d/scene.h"
#include "engine3d_arena.h"
#include "engine3d/torus.h"
#include "support/forms.h"

namespace engine3d {
namespace {

constexpr int32_t kMarginPixels = 2048;   // FrameBuffer room after the picture
constexpr int32_t kMarginDepths = 1024;   // ZBuffer room after the depths
constexpr uint16_t kSentinel = 0xA5A5;

// A corner at a whole column, with depth and texture coordinates.
Vertex At(int32_t column, int32_t row, int32_t z = 100, int32_t u = 0, int32_t v = 0) {
  return {column * 256, row, z, u, v};
}

class Rasteriser : public engine3d_test::ArenaTest {
 protected:
  void SetUp() override {
    ArenaTest::SetUp();
    Raster = {};
    // Texel (s, t) holds its own index t*256 + s, so a pixel tells which texel it took.
    texture_ = arena().SoftMarbleTexture;
    for (uint32_t i = 0; i < 65536; ++i) texture_[i] = static_cast<uint16_t>(i);
    SceneTexture = texture_;
    ClearZBuffer();
    ClearFrame();
    for (int32_t i = 0; i < kMarginPixels; ++i) arena().FrameBuffer[kScreenPixels + i] = kSentinel;
    for (int32_t i = 0; i < kMarginDepths; ++i) arena().ZBuffer[kScreenPixels + i] = kSentinel;
  }

  bool Covered(int32_t column, int32_t row) const {
    return arena().ZBuffer[row * kScreenWidth + column] != kFarDepth;
  }
  uint16_t Pixel(int32_t column, int32_t row) const { return arena().FrameBuffer[row * kScreenWidth + column]; }
  int32_t Depth(int32_t column, int32_t row) const { return arena().ZBuffer[row * kScreenWidth + column]; }
  int CoveredCount() const {
    int n = 0;
    for (int32_t p = 0; p < kScreenPixels; ++p) n += arena().ZBuffer[p] != kFarDepth;
    return n;
  }
  // The covered columns of one row as [first, last], or {-1, -1}.
  std::pair<int, int> RowSpan(int32_t row) const {
    int first = -1, last = -1;
    for (int32_t c = 0; c < kScreenWidth; ++c) {
      if (!Covered(c, row)) continue;
      if (first < 0) first = c;
      last = c;
    }
    return {first, last};
  }
  void ExpectMarginsUntouched() const {
    for (int32_t i = 0; i < kMarginPixels; ++i)
      ASSERT_EQ(arena().FrameBuffer[kScreenPixels + i], kSentinel) << "FrameBuffer margin " << i;
    for (int32_t i = 0; i < kMarginDepths; ++i)
      ASSERT_EQ(arena().ZBuffer[kScreenPixels + i], kSentinel) << "ZBuffer margin " << i;
  }

  uint16_t* texture_ = nullptr;
};

TEST_F(Rasteriser, ClearsCoverTheWholePictureAndNoMore) {
  for (int32_t p = 0; p < kScreenPixels; ++p) {
    arena().FrameBuffer[p] = 0x1234;
    arena().ZBuffer[p] = 7;
  }
  ClearZBuffer();
  ClearFrame();
  for (int32_t p = 0; p < kScreenPixels; ++p) {
    ASSERT_EQ(arena().FrameBuffer[p], 0) << p;  // rows 200 .. 239 included
    ASSERT_EQ(arena().ZBuffer[p], 0x7ff80000) << p;
  }
  ExpectMarginsUntouched();
}

// Corners (10,10), (20,10), (10,20): rows 10 to 19, each one pixel shorter on the right.
TEST_F(Rasteriser, RightTriangleCovers55Pixels) {
  DrawTriangle(At(10, 10), At(20, 10), At(10, 20));
  EXPECT_EQ(CoveredCount(), 55);
  for (int32_t row = 10; row < 20; ++row) {
    EXPECT_EQ(RowSpan(row), std::make_pair(10, 29 - row)) << "row " << row;
  }
  EXPECT_EQ(RowSpan(9).first, -1);
  EXPECT_EQ(RowSpan(20).first, -1);  // the bottom row y2 is never drawn
}

TEST_F(Rasteriser, RejectedTrianglesDrawNothing) {
  struct Case {
    const char* what;
    Vertex p0, p1, p2;
  };
  const Case cases[] = {
      {"all depths <= 0", At(10, 10, 0), At(20, 10, -5), At(10, 20, -1)},
      {"one corner left of 0, two right of 320, spanning the screen", At(-1, 10), At(330, 0), At(400, 200)},
      {"all corners outside, x just below 0", {-1, 10, 100, 0, 0}, At(400, 50), At(500, 90)},
      {"flat: all on one row", At(10, 50), At(100, 50), At(200, 50)},
      {"top corner below row 240", At(10, 241), At(20, 250), At(10, 260)},
      {"bottom corner at row 0", At(10, -20), At(20, -5), At(10, 0)},
  };
  for (const Case& c : cases) {
    DrawTriangle(c.p0, c.p1, c.p2);
    EXPECT_EQ(CoveredCount(), 0) << c.what;
  }
}

TEST_F(Rasteriser, OnePositiveDepthDrawsTheWholeTriangle) {
  DrawTriangle(At(10, 10, -50), At(20, 10, -50), At(10, 20, 100));  // no near-plane clipping
  EXPECT_EQ(CoveredCount(), 55);
  EXPECT_LT(Depth(10, 10), 0);
}

TEST_F(Rasteriser, CornerAtExactly320IsInsideButItsColumnIsNeverDrawn) {
  // A vertical sliver at x = 320.0: the unclipped form, every span starting at
  // column 320, which lies off the row (it would be column 0 of the next row).
  DrawTriangle(At(320, 10), At(320, 20), At(320, 30));
  EXPECT_EQ(CoveredCount(), 0);
  // The same corners one column in draw one pixel per row.
  DrawTriangle(At(319, 10), At(319, 20), At(319, 30));
  EXPECT_EQ(CoveredCount(), 20);
  EXPECT_EQ(RowSpan(29), std::make_pair(319, 319));
}

TEST_F(Rasteriser, SideARestartsExactlyAtP1) {
  // The P0-P1 step 2816/3 truncates to 938: stepped three rows it would stand
  // at 2814 (column 10), but the lower half starts at P1 itself (column 11).
  DrawTriangle({0, 0, 100, 0, 0}, {2816, 3, 100, 0, 0}, {40 * 256, 6, 100, 0, 0});
  EXPECT_EQ(RowSpan(2), std::make_pair(7, 12));
  EXPECT_EQ(RowSpan(3), std::make_pair(11, 18));
}

TEST_F(Rasteriser, SpanWithinOneColumnStillWritesItsPixel) {
  DrawTriangle({2560, 0, 100, 0, 0}, {2688, 4, 100, 0, 0}, {2560, 8, 100, 0, 0});
  EXPECT_EQ(CoveredCount(), 8);
  for (int32_t row = 0; row < 8; ++row) EXPECT_EQ(RowSpan(row), std::make_pair(10, 10)) << row;
}

TEST_F(Rasteriser, TopClippingStartsAtRowZeroWithEdgesAdvanced) {
  // Middle corner below row 0: the left edge P0-P2 has v rising 256 per row
  // and reaches row 0 ten rows down, at texel row 10.
  DrawTriangle(At(100, -10, 100, 0, 0), At(200, 10, 100, 0, 0), At(100, 30, 100, 0, 40 * 256));
  EXPECT_EQ(RowSpan(0).first, 100);
  EXPECT_EQ(Pixel(100, 0), 10 * 256);
  EXPECT_EQ(Pixel(100, 29), 39 * 256);
  EXPECT_EQ(RowSpan(30).first, -1);
}

TEST_F(Rasteriser, TopClippingWithTwoCornersAboveUsesTheLowerEdge) {
  // Side A on P1-P2 at row 0: 150 columns minus 2 per row for 5 rows.
  DrawTriangle(At(100, -20), At(150, -5), At(100, 20));
  EXPECT_EQ(RowSpan(0), std::make_pair(100, 139));
  EXPECT_EQ(RowSpan(19), std::make_pair(100, 101));
  EXPECT_EQ(CoveredCount(), 20 * 21);  // widths 40, 38, ... 2
}

TEST_F(Rasteriser, RowsFrom240OnAreNeverDrawn) {
  DrawTriangle(At(10, 200), At(300, 300), At(10, 400));
  EXPECT_NE(RowSpan(239).first, -1);
  ExpectMarginsUntouched();
}

TEST_F(Rasteriser, DepthTestKeepsNearerAndLetsTiesGoToTheLaterTriangle) {
  struct Case {
    int32_t secondDepth;
    bool secondWins;
  };
  const Case cases[] = {{100, true}, {99, true}, {101, false}};
  for (const Case& c : cases) {
    ClearZBuffer();
    ClearFrame();
    DrawTriangle(At(10, 10, 100, 1 * 256), At(20, 10, 100, 1 * 256), At(10, 20, 100, 1 * 256));
    DrawTriangle(At(10, 10, c.secondDepth, 2 * 256), At(20, 10, c.secondDepth, 2 * 256),
                 At(10, 20, c.secondDepth, 2 * 256));
    EXPECT_EQ(Pixel(12, 12), c.secondWins ? 2 : 1) << "second depth " << c.secondDepth;
    EXPECT_EQ(Depth(12, 12), c.secondWins ? c.secondDepth : 100);
  }
}

TEST_F(Rasteriser, TextureCoordinatesWrapAt256Texels) {
  const int32_t u = 256 * 256 + 5 * 256, v = -256;  // column 5, row 255
  DrawTriangle(At(10, 10, 100, u, v), At(20, 10, 100, u, v), At(10, 20, 100, u, v));
  EXPECT_EQ(Pixel(15, 12), 255 * 256 + 5);
}

TEST_F(Rasteriser, SpanGradientsStepOneTexelPerPixel) {
  // u = 256 * column at every corner: du comes out as one texel per pixel and
  // the first pixel of each span takes side A's u exactly.
  DrawTriangle(At(10, 10, 100, 10 * 256), At(20, 10, 100, 20 * 256), At(10, 20, 100, 10 * 256));
  EXPECT_EQ(Raster.du, 256);
  EXPECT_EQ(Raster.dv, 0);
  EXPECT_EQ(Raster.dz, 0);
  for (int32_t c = 10; c < 15; ++c) EXPECT_EQ(Pixel(c, 15), c) << c;
}

TEST_F(Rasteriser, ZeroWidthKeepsTheLastTrianglesGradients) {
  DrawTriangle(At(10, 10, 100, 10 * 256), At(20, 10, 300, 20 * 256), At(10, 20, 100, 10 * 256));
  const RasteriserState before = Raster;
  ASSERT_EQ(before.du, 256);
  ASSERT_NE(before.dz, 0);
  // P1 lies on the long edge at its row: width 0, so du, dv, dz carry over.
  DrawTriangle(At(50, 0, 7, 0, 999), At(60, 10, 7, 0, 999), At(70, 20, 7, 0, 999));
  EXPECT_EQ(Raster.du, before.du);
  EXPECT_EQ(Raster.dv, before.dv);
  EXPECT_EQ(Raster.dz, before.dz);
  // A triangle with width sets them again.
  DrawTriangle(At(50, 0, 7, 0, 999), At(70, 10, 7, 0, 999), At(50, 20, 7, 0, 999));
  EXPECT_EQ(Raster.du, 0);
  EXPECT_EQ(Raster.dz, 0);
}

TEST_F(Rasteriser, ClippedSpansAdvanceByTheColumnsCutOff) {
  // Left corners 10 columns left of the screen: each span starts at column 0
  // with u advanced by 10 texels past the left edge's value.
  DrawTriangle(At(-10, 10, 100, 0), At(30, 10, 100, 40 * 256), At(-10, 20, 100, 0));
  EXPECT_EQ(Raster.du, 256);
  EXPECT_EQ(RowSpan(10), std::make_pair(0, 29));
  EXPECT_EQ(Pixel(0, 10), 10);
  EXPECT_EQ(Pixel(29, 10), 39);
  EXPECT_EQ(RowSpan(15), std::make_pair(0, 9));
  EXPECT_EQ(Pixel(0, 15), 10);
  // A corner beyond column 320 is cut at column 319.
  DrawTriangle(At(300, 30), At(400, 30), At(300, 40));
  EXPECT_EQ(RowSpan(30), std::make_pair(300, 319));
}

// Deterministic pseudo-random triangles: the fast span loop matches the
// written one bit for bit, and nothing lands outside the picture.
class TriangleSource {
 public:
  uint32_t Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_;
  }
  int32_t In(int32_t lo, int32_t hi) { return lo + static_cast<int32_t>(Next() % static_cast<uint32_t>(hi - lo + 1)); }
  Vertex Corner(bool wild) {
    if (wild) {
      return {static_cast<int32_t>(Next()), static_cast<int32_t>(Next()), static_cast<int32_t>(Next()),
              static_cast<int32_t>(Next()), static_cast<int32_t>(Next())};
    }
    return {In(-40 * 256, 360 * 256), In(-60, 300), In(-1000, 100000), In(-70000, 70000), In(-70000, 70000)};
  }

 private:
  uint32_t state_ = 12345;
};

TEST_F(Rasteriser, EveryFormDrawsTrianglesAsTheReference) {
  std::vector<uint16_t> frame(kScreenPixels);
  std::vector<int32_t> depth(kScreenPixels);
  formtest::ForEachForm(TriangleForms(), [&](TriangleLoop* draw) {
    for (int round = 0; round < 2; ++round) {
      const bool wild = round == 1;
      TriangleSource src;
      Raster = {};
      ClearZBuffer();
      ClearFrame();
      for (int i = 0; i < 3000; ++i) {
        const Vertex a = src.Corner(wild), b = src.Corner(wild), c = src.Corner(wild);
        DrawTriangleReference(a, b, c);
      }
      std::copy(arena().FrameBuffer, arena().FrameBuffer + kScreenPixels, frame.begin());
      std::copy(arena().ZBuffer, arena().ZBuffer + kScreenPixels, depth.begin());
      const RasteriserState reference = Raster;

      src = TriangleSource();
      Raster = {};
      ClearZBuffer();
      ClearFrame();
      for (int i = 0; i < 3000; ++i) {
        const Vertex a = src.Corner(wild), b = src.Corner(wild), c = src.Corner(wild);
        draw(a, b, c);
      }
      EXPECT_TRUE(std::equal(frame.begin(), frame.end(), arena().FrameBuffer)) << "wild " << wild;
      EXPECT_TRUE(std::equal(depth.begin(), depth.end(), arena().ZBuffer)) << "wild " << wild;
      EXPECT_EQ(Raster.du, reference.du);
      EXPECT_EQ(Raster.dz, reference.dz);
      if (!wild) EXPECT_GT(CoveredCount(), 10000);
      ExpectMarginsUntouched();
    }
  });
}

// P1 lies on edge P0-P2 at its row, where the lower half's two sides start
// as one column but side A carries P1's u, v, z; below it side A runs right
// of side B (P1-P2 steps 257 a row, P0-P2 256). The row's one pixel is
// side A's.
TEST_F(Rasteriser, EveryFormTakesSideAWhereTheSidesMeet) {
  const Vertex p0{10 * 256, 10, 100, 0, 0}, p1{15 * 256, 15, 50, 40 * 256, 30 * 256}, p2{20 * 256 + 5, 20, 100, 0, 0};
  formtest::ForEachForm(TriangleForms(), [&](TriangleLoop* draw) {
    Raster = {};
    ClearZBuffer();
    ClearFrame();
    draw(p0, p1, p2);
    EXPECT_EQ(Pixel(15, 15), 30 * 256 + 40);
    EXPECT_EQ(Depth(15, 15), 50);
    EXPECT_EQ(RowSpan(15), std::make_pair(15, 15));
  });
}

TEST_F(Rasteriser, EveryFormDrawsTorusFramesAsTheReference) {
  engine3d::BuildTorus(1900, 2601);
  engine3d::BuildCameraPath();
  std::vector<uint16_t> frame(kScreenPixels);
  for (uint32_t record : {0u, 37u, 120u, 170u, 650u, 1199u}) {
    PathCursor = record;
    DepthOffset = 70000000 - 21000 * static_cast<int32_t>(record);
    ClearZBuffer();
    ClearFrame();
    RenderSceneUsing(TrianglePassForms().Reference());
    std::copy(arena().FrameBuffer, arena().FrameBuffer + kScreenPixels, frame.begin());
    formtest::ForEachForm(TrianglePassForms(), [&](TrianglePass* pass) {
      ClearZBuffer();
      ClearFrame();
      RenderSceneUsing(pass);
      EXPECT_TRUE(std::equal(frame.begin(), frame.end(), arena().FrameBuffer)) << "record " << record;
      EXPECT_GT(CoveredCount(), kScreenPixels / 2) << "record " << record;
    });
  }
}

TEST_F(Rasteriser, EveryFormClearsTheWholeZBuffer) {
  formtest::ForEachForm(ClearZBufferForms(), [&](DepthClear* clear) {
    std::fill(arena().ZBuffer, arena().ZBuffer + kScreenPixels, 5);
    clear(arena().ZBuffer);
    EXPECT_EQ(std::count(arena().ZBuffer, arena().ZBuffer + kScreenPixels, kFarDepth), kScreenPixels);
    ExpectMarginsUntouched();
  });
}

TEST_F(Rasteriser, EveryFormClearsTheWholeFrame) {
  formtest::ForEachForm(ClearFrameForms(), [&](FrameClear* clear) {
    std::fill(arena().FrameBuffer, arena().FrameBuffer + kScreenPixels, 0xffff);
    clear(arena().FrameBuffer);
    EXPECT_EQ(std::count(arena().FrameBuffer, arena().FrameBuffer + kScreenPixels, 0), kScreenPixels);
    ExpectMarginsUntouched();
  });
}

}  // namespace
}  // namespace engine3d

/*
 * Checks the 3D scene from the rotation matrix and the projection of single points up to whole
 * rendered frames. The Scene fixture writes a small mesh and camera records straight into the
 * arena; TransformVertices turns them into projected vertices, and RenderScene fills FrameBuffer
 * with the triangles that face the viewer. Results are read back from those arena buffers.
 * Rotation, DepthOffset, PathCursor, Raster and SceneTexture are shared globals, so the fixture or
 * the test sets those it needs before calling the engine.
 */
#include "engine3d/scene.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine3d/rasteriser.h"
#include "engine3d_arena.h"

namespace engine3d {
namespace {

TEST(BuildRotation, MatricesForKnownAngles) {
  // The third angle passed to BuildRotation repeats the pitch, so these matrices hold for that
  // combination only. Shifts round down, which makes the signs uneven: 32767 * 32767 >> 15 is
  // 32766, but the negative product gives -32767. A second multiplication by 32767 takes 32766
  // down to 32765.
  struct Case {
    int32_t pitch, yaw;
    int32_t m[9];
  };
  // Straight ahead: every angle becomes 3600, sines 0, cosines 32767, and the
  // diagonal 32767*32767 >> 15.
  const Case cases[] = {
      {0, 0, {32766, 0, 0, 0, 32766, 0, 0, 0, 32766}},
      {0, 900, {0, 0, -32767, 0, 32766, 0, 32766, 0, 0}},
      {900, 0, {0, 0, 32765, -32767, 0, 0, 0, -32767, 0}},
      {-87, -1552, {-29717, -4899, 12905, -2445, 32016, 6524, -13586, 4956, -29402}},  // the first path record
      {123, 2345, {-19802, 6819, 25199, -1500, 31279, -9644, -26063, -6980, -18591}},
  };
  for (const Case& c : cases) {
    BuildRotation(c.pitch, c.yaw, c.pitch);
    for (int e = 0; e < 9; ++e)
      EXPECT_EQ(Rotation.m[e / 3][e % 3], c.m[e]) << "pitch " << c.pitch << " yaw " << c.yaw << " m" << e / 3 << e % 3;
  }
}

TEST(Project, PinholeInFrontAndThrownOutwardBehind) {
  DepthOffset = 1000;
  struct Case {
    const char* what;
    int32_t cx, cy, cz;  // world units x32768
    int32_t column, row, depth;
  };
  constexpr int32_t kUnit = 32768;
  const Case cases[] = {
      {"on the axis at depth 0", 0, 0, 0, 160, 120, 1000},
      {"(100, 0, 0)", 100 * kUnit, 0, 0, 260, 120, 1000},
      {"(0, 50, 0)", 0, 50 * kUnit, 0, 160, 170, 1000},
      {"(100, 0, 256): half size", 100 * kUnit, 0, 256 * kUnit, 210, 120, 1000 + 512},
      {"(-100, 0, 0)", -100 * kUnit, 0, 0, 60, 120, 1000},
      // Depth -1 (any Z' from -32768 to -1): D = 257, 511 times the offset.
      {"(100, 0, -1/32768)", 100 * kUnit, 0, -1, 160 + 51101, 120, 999},
      {"(100, 0, -1)", 100 * kUnit, 0, -kUnit, 160 + 51101, 120, 998},
      {"(0, 10, -1)", 0, 10 * kUnit, -kUnit, 160, 120 + 5111, 998},
      // Far behind the offset approaches 512 times.
      {"(100, 0, -65536)", 100 * kUnit, 0, INT32_MIN, 160 + 51200, 120, 1000 - 131072},
  };
  // The column carries 8 fractional bits while the row is a whole number. The depth is DepthOffset
  // + (cz >> 14), two steps per world unit and rounded down: cz = -1 gives 1000 - 1 = 999, and cz
  // = -32768 gives 998.
  for (const Case& c : cases) {
    const ScreenPoint q = Project(c.cx, c.cy, c.cz);
    EXPECT_EQ(q.x, c.column * 256) << c.what;
    EXPECT_EQ(q.row, c.row) << c.what;
    EXPECT_EQ(q.depth, c.depth) << c.what;
  }
}

class Scene : public engine3d_test::ArenaTest {
 protected:
  // The base SetUp comes first because the texture pointer is taken from the arena. Every texel is
  // nonzero, so DrawnPixels can tell a drawn pixel from a cleared one.
  void SetUp() override {
    ArenaTest::SetUp();
    Raster = {};
    PathCursor = 0;
    DepthOffset = 70000000;
    texture_ = arena().SoftMarbleTexture;
    for (uint32_t i = 0; i < 65536; ++i) texture_[i] = 0x7777;
    SceneTexture = texture_;
  }
  // These three return typed views into the one WorldMesh buffer: vertices and triangles are
  // triples of int16_t, texture coordinates pairs of int32_t.
  int16_t* Vertices() { return reinterpret_cast<int16_t*>(arena().WorldMesh + kMeshVerticesAt); }
  int16_t* Triangles() { return reinterpret_cast<int16_t*>(arena().WorldMesh + kMeshTrianglesAt); }
  int32_t* TexCoords() { return reinterpret_cast<int32_t*>(arena().WorldMesh + kMeshTexCoordsAt); }
  void SetVertex(int i, int16_t x, int16_t y, int16_t z) {
    Vertices()[3 * i] = x;
    Vertices()[3 * i + 1] = y;
    Vertices()[3 * i + 2] = z;
  }
  void SetTriangle(int k, int16_t a, int16_t b, int16_t c) {
    Triangles()[3 * k] = a;
    Triangles()[3 * k + 1] = b;
    Triangles()[3 * k + 2] = c;
  }
  void SetRecord(uint32_t index, CameraRecord r) { std::memcpy(arena().CameraPath + 5 * index, &r, sizeof r); }
  // Three values per vertex: screen column times 256, row, and depth.
  const int32_t* Projected(int i) const { return arena().ProjectedVertices + 3 * i; }
  int DrawnPixels() const {
    int n = 0;
    for (int32_t p = 0; p < kScreenPixels; ++p) n += arena().FrameBuffer[p] != 0;
    return n;
  }
  // Both buffers are cleared first, so that pixels and depths of an earlier case do not affect the
  // count.
  void Frame() {
    ClearZBuffer();
    ClearFrame();
    RenderScene();
  }

  uint16_t* texture_ = nullptr;
};

TEST_F(Scene, VerticesTakeTheRecordAtPathCursor) {
  SetRecord(5, {100, 0, 0, 0, 0});       // the camera 100 units left of the origin
  SetRecord(1199, {-100, 0, 0, 0, 0});
  SetVertex(1, 0, 0, 1000);
  PathCursor = 5;
  TransformVertices();
  // 100 * 32766 >> 7 / 256 = 99: the rotation's 1.0 is 32766/32768.
  EXPECT_EQ(Projected(0)[0], (160 + 99) * 256);
  EXPECT_EQ(Projected(0)[1], 120);
  EXPECT_EQ(Projected(0)[2], 70000000);
  EXPECT_EQ(Projected(1)[2], 70000000 + 1999);  // 1000 * 32766 >> 14
  // A cursor past the path's end holds the last record.
  PathCursor = 5000;
  TransformVertices();
  // The offset is cut toward zero: -100 * 32766 >> 7 is -25599, and -25599 / 256 is -99.996, which
  // gives -99 and not -100.
  EXPECT_EQ(Projected(0)[0], (160 - 99) * 256);
}

TEST_F(Scene, OnlyClockwiseTrianglesAreDrawn) {
  SetRecord(0, {0, 0, 0, 0, 0});
  // Vertex 0 at the centre, 1 to the right, 2 below: 0-1-2 runs clockwise on the screen.
  SetVertex(1, 50, 0, 0);
  // The two legs are about 49 pixels long, so the triangle covers roughly 49 * 49 / 2 = 1200
  // pixels, hence the bound of 1000. The sampled pixel lies 10 right of and 10 below the centre,
  // well inside.
  SetVertex(2, 0, 50, 0);
  struct Case {
    const char* what;
    int16_t a, b, c;
    bool drawn;
  };
  const Case cases[] = {
      {"clockwise", 0, 1, 2, true},
      {"clockwise from another corner", 1, 2, 0, true},
      {"counter-clockwise", 0, 2, 1, false},
      {"degenerate on the screen", 0, 1, 1, false},
  };
  for (const Case& c : cases) {
    SetTriangle(0, c.a, c.b, c.c);  // every other triangle is (0, 0, 0): nothing to draw
    Frame();
    if (c.drawn) {
      EXPECT_GT(DrawnPixels(), 1000) << c.what;
      EXPECT_EQ(arena().FrameBuffer[130 * 320 + 170], 0x7777) << c.what;
    } else {
      EXPECT_EQ(DrawnPixels(), 0) << c.what;
    }
  }
}

TEST_F(Scene, CountsAreFixedAt837VerticesAnd1560Triangles) {
  SetRecord(0, {0, 0, 0, 0, 0});
  // Each entry gets its own values, so a copied pair shows which index it came from: entry 836
  // holds 1836 and 5836.
  for (int i = 0; i < static_cast<int>(kMeshTexCoordRoom); ++i) {
    TexCoords()[2 * i] = 1000 + i;
    TexCoords()[2 * i + 1] = 5000 + i;
  }
  SetVertex(1, 50, 0, 0);
  SetVertex(2, 0, 50, 0);
  SetTriangle(1560, 0, 1, 2);  // beyond the drawn count
  Frame();
  EXPECT_EQ(DrawnPixels(), 0);
  // An all-zero vertex projects to the centre row 120, which tells a transformed entry from one
  // still holding 0.
  EXPECT_EQ(Projected(836)[1], 120);  // transformed
  EXPECT_EQ(Projected(837)[1], 0);    // not transformed
  EXPECT_EQ(arena().VertexUV[2 * 836], 1000 + 836);
  EXPECT_EQ(arena().VertexUV[2 * 836 + 1], 5000 + 836);
  EXPECT_EQ(arena().VertexUV[2 * 837], 0);

  SetTriangle(1559, 0, 1, 2);  // the last one drawn
  Frame();
  EXPECT_GT(DrawnPixels(), 1000);
}

TEST_F(Scene, TrianglesTakeTheirTextureCoordinatesFromTheMesh) {
  SetRecord(0, {0, 0, 0, 0, 0});
  SetVertex(1, 50, 0, 0);
  SetVertex(2, 0, 50, 0);
  // Texture coordinates have 8 fractional bits and wrap at 256 texels: 256 * 256 + 3 * 256 is
  // column 259, which wraps to 3. All three corners share one point, so the whole triangle shows
  // the single texel 9 * 256 + 3.
  for (int i = 0; i < 3; ++i) {
    TexCoords()[2 * i] = 256 * 256 + 3 * 256;  // texel column 3, wrapped
    TexCoords()[2 * i + 1] = 9 * 256;          // texel row 9
  }
  texture_[9 * 256 + 3] = 0x1234;
  SetTriangle(0, 0, 1, 2);
  Frame();
  EXPECT_EQ(arena().FrameBuffer[130 * 320 + 170], 0x1234);
}

}  // namespace
}  // namespace engine3d

/*
 * Checks the mesh and the camera path that BuildTorus and BuildCameraPath write into the arena's
 * buffers, against fixed numbers and geometric rules. The fixture's accessors view the raw bytes
 * of WorldMesh as vertices, triangle indices and texture coordinates. They return pointers into
 * the arena, so a test has to build first, and a second build changes what an earlier pointer
 * shows.
 */
#include "engine3d/torus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine3d/scene.h"
#include "engine3d_arena.h"

namespace engine3d {
namespace {

using engine3d::kMeshTexCoordsAt;
using engine3d::kMeshTrianglesAt;

class Torus : public engine3d_test::ArenaTest {
 protected:
  // A ring has 27 points of three 16-bit coordinates, so ring 7, point 0 is vertex 189.
  const int16_t* Vertex(int j, int i) const {
    return reinterpret_cast<const int16_t*>(arena().WorldMesh) + 3 * (27 * j + i);
  }
  const int16_t* Triangle(int k) const {
    return reinterpret_cast<const int16_t*>(arena().WorldMesh + kMeshTrianglesAt) + 3 * k;
  }
  const int32_t* TexCoord(int n) const {
    return reinterpret_cast<const int32_t*>(arena().WorldMesh + kMeshTexCoordsAt) + 2 * n;
  }
};

TEST_F(Torus, VerticesOfTheRingAndThePinchedBall) {
  struct Case {
    int32_t R, K;
    int j, i;
    int16_t x, y, z;
  };
  // K is the distance from the axis to the tube's centre and R the tube's radius: 2601 + 1900 =
  // 4501 outside, 2601 - 1900 = 701 inside. With R above K the inner side crosses the axis: 201 -
  // 1800 = -1599.
  const Case cases[] = {
      {1900, 2601, 0, 0, 4501, 0, 0},    // outer equator
      {1900, 2601, 0, 13, 701, 0, 0},    // just below pi: the inner equator
      {1800, 201, 0, 0, 2001, 0, 0},
      {1800, 201, 0, 13, -1599, 0, 0},   // rho negative: through the axis
      {1900, 2601, 0, 26, 4501, 0, 0},   // point 26 lies on point 0
      {1900, 2601, 0, 7, 2372, 1886, 0}, // just past the top of the tube
      {1900, 2601, 7, 0, 470, 0, 4476},  // ring 7, close to a quarter turn
  };
  for (const Case& c : cases) {
    BuildTorus(c.R, c.K);
    const int16_t* v = Vertex(c.j, c.i);
    EXPECT_EQ(v[0], c.x) << "R " << c.R << " j " << c.j << " i " << c.i;
    EXPECT_EQ(v[1], c.y) << "R " << c.R << " j " << c.j << " i " << c.i;
    EXPECT_EQ(v[2], c.z) << "R " << c.R << " j " << c.j << " i " << c.i;
  }
}

// Thirty rings make a full turn, so the last two repeat the first two, within 1 for rounding.
TEST_F(Torus, RingsThirtyAndThirtyOneLieOnRingsZeroAndOne) {
  BuildTorus(1900, 2601);
  for (int i = 0; i < 27; ++i) {
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(Vertex(30, i)[k], Vertex(0, i)[k], 1) << i;
      EXPECT_NEAR(Vertex(31, i)[k], Vertex(1, i)[k], 1) << i;
    }
  }
}

TEST_F(Torus, TrianglesRunQuadByQuad) {
  BuildTorus(1900, 2601);
  struct Case {
    int k;
    int16_t a, b, c;
  };
  // Each quad gives two triangles and each ring step 26 quads. With a = 27 * j + i they are (a, a
  // + 1, a + 28) and (a, a + 28, a + 27). Triangle 1559 is the second of quad 779 = 26 * 29 + 25,
  // so a = 808.
  const Case cases[] = {
      {0, 0, 1, 28}, {1, 0, 28, 27}, {52, 27, 28, 55},
      {1559, 808, 836, 835},   // the last one drawn
      {1610, 835, 836, 863}, {1611, 835, 863, 862},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Triangle(c.k)[0], c.a) << c.k;
    EXPECT_EQ(Triangle(c.k)[1], c.b) << c.k;
    EXPECT_EQ(Triangle(c.k)[2], c.c) << c.k;
  }
}

TEST_F(Torus, TextureCoordinatesStart255TexelsIn) {
  // The fill makes bytes that the build leaves alone recognisable at the end of the mesh.
  std::memset(arena().WorldMesh, 0x5A, 44096);
  BuildTorus(1900, 2601);
  EXPECT_EQ(TexCoord(0)[0], 0);
  EXPECT_EQ(TexCoord(0)[1], 15 * 4352);  // 255 texels
  // Row 3, point 4: v counts from 15, hence 3 + 15 = 18 steps of 4352.
  EXPECT_EQ(TexCoord(27 * 3 + 4)[0], 4 * 5021);
  EXPECT_EQ(TexCoord(27 * 3 + 4)[1], 18 * 4352);
  EXPECT_EQ(TexCoord(890)[0], 26 * 5021);
  EXPECT_EQ(TexCoord(890)[1], 47 * 4352);
  // The mesh ends 21984 bytes in.
  EXPECT_EQ(arena().WorldMesh[21983], 0);
  EXPECT_EQ(arena().WorldMesh[21984], 0x5A);
}

TEST_F(Torus, RebuildLeavesNothingOfTheEarlierShape) {
  BuildTorus(1900, 2601);
  const std::vector<uint8_t> ring(arena().WorldMesh, arena().WorldMesh + 21984);
  BuildTorus(1800, 201);
  // Proves that the second build really changed the mesh; without it the last comparison could
  // pass trivially.
  EXPECT_NE(std::memcmp(ring.data(), arena().WorldMesh, ring.size()), 0);
  BuildTorus(1900, 2601);
  EXPECT_EQ(std::memcmp(ring.data(), arena().WorldMesh, ring.size()), 0);
}

TEST_F(Torus, CameraPathRecords) {
  BuildCameraPath();
  struct Case {
    int index;
    engine3d::CameraRecord r;
  };
  const Case cases[] = {
      {0, {0, 0, -2600, -1552, -87}},     // t = 300
      {1199, {163, 0, -2595, -1380, -203}}, // t = 1499
  };
  for (const Case& c : cases) {
    engine3d::CameraRecord r;
    std::memcpy(&r, arena().CameraPath + 5 * c.index, sizeof r);
    EXPECT_EQ(r.tx, c.r.tx) << c.index;
    EXPECT_EQ(r.ty, c.r.ty) << c.index;
    EXPECT_EQ(r.tz, c.r.tz) << c.index;
    EXPECT_EQ(r.yaw, c.r.yaw) << c.index;
    EXPECT_EQ(r.pitch, c.r.pitch) << c.index;
  }
  // Every record stays on the circle of radius 2600, one turn per 100 records.
  for (int n = 0; n < 1200; ++n) {
    // A record is five 32-bit values: position in 0 to 2, then yaw and pitch.
    const int32_t* r = arena().CameraPath + 5 * n;
    const double radius = std::sqrt(double(r[0]) * r[0] + double(r[2]) * r[2]);
    ASSERT_NEAR(radius, 2600.0, 1.0) << n;
    ASSERT_EQ(r[1], 0) << n;
    ASSERT_LE(std::abs(r[3]), 1800) << n;
  }
  EXPECT_NEAR(arena().CameraPath[5 * 100], arena().CameraPath[0], 2);
  EXPECT_EQ(arena().CameraPath[5 * 1200], 0);  // the buffer's margin is left alone
}

}  // namespace
}  // namespace engine3d

/*
 * Turns the mesh and the current camera record into one drawn frame. The record's angles become
 * the shared rotation matrix, each translated vertex goes through it and the pinhole into
 * ProjectedVertices, and the triangle pass then reads those beside VertexUV. WorldMesh and
 * CameraPath must be filled beforehand. PathCursor and DepthOffset are only read here, so whoever
 * drives the scene moves them.
 */
#include "engine3d/scene.h"

#include <cstring>

#include "engine3d/fixed.h"
#include "engine3d/rasteriser.h"
#include "framework/work_arena.h"
#include "math/hmath.h"

namespace engine3d {

namespace {

using framework::gArena;

// pi / 1800, rounded.
constexpr double kTenthToRadian = 0.001745329;

}  // namespace

void BuildRotation(int32_t a, int32_t b, int32_t c) {
  const auto cosSin = [](int32_t angle, int32_t& cs, int32_t& sn) {
    // A full turn minus the angle keeps the cosine and negates the sine: 900 becomes 2700 tenths,
    // giving cs = 0 and sn = -32767.
    const double r = static_cast<double>(WrapSub(3600, angle)) * kTenthToRadian;
    double sine, cosine;
    hmath::SinCos(r, sine, cosine);
    cs = RoundEven(cosine * 32767.0);
    sn = RoundEven(sine * 32767.0);
  };
  int32_t cx, sx, cy, sy, cz, sz;
  cosSin(a, cx, sx);
  cosSin(b, cy, sy);
  cosSin(c, cz, sz);
  // Elements stay below 2^15 in size, so no product here leaves 32 bits.
  const int32_t p1 = (sy * sx) >> 15;
  // Like p1, shifted back to 15 fraction bits before it meets a third factor; the raw triple
  // product would need about 45 bits.
  const int32_t p2 = (cy * -sx) >> 15;
  int32_t(&m)[3][3] = Rotation.m;
  m[0][0] = (cy * cz + p1 * -sz) >> 15;
  m[0][1] = (cx * -sz) >> 15;
  m[0][2] = (sy * cz + p2 * -sz) >> 15;
  m[1][0] = (cy * sz + p1 * cz) >> 15;
  m[1][1] = (cx * cz) >> 15;
  m[1][2] = (sy * sz + p2 * cz) >> 15;
  m[2][0] = (-sy * cx) >> 15;
  m[2][1] = sx;
  m[2][2] = (cy * cx) >> 15;
}

namespace {

// Project, inlined into the vertex pass.
[[gnu::always_inline]] inline ScreenPoint ProjectPoint(int32_t cx, int32_t cy, int32_t cz) {
  // d is in whole world units, from -65536 to 65535, so the divisor D is at least 256 in either
  // branch.
  const int32_t d = cz >> 15;
  // World units x256, which already holds the eye distance as a factor: x = 100 at d = 256 gives
  // 25600 / 512 = 50, so column 210.
  const int32_t hx = cx >> 7, hy = cy >> 7;
  ScreenPoint q;
  if (d >= 0) {
    const int32_t D = d + 256;
    q.x = WrapShl(hx / D + 160, 8);
    q.row = hy / D + 120;
  } else {
    // Behind depth 0 a point is thrown far outward instead of mirrored.
    const int32_t D = 256 - d;
    q.x = WrapShl(WrapAdd(WrapSub(WrapMul(2, hx), hx / D), 160), 8);
    q.row = WrapAdd(WrapSub(WrapMul(2, hy), hy / D), 120);
  }
  q.depth = WrapAdd(cz >> 14, DepthOffset);
  return q;
}

}  // namespace

ScreenPoint Project(int32_t cx, int32_t cy, int32_t cz) { return ProjectPoint(cx, cy, cz); }

void TransformVertices() {
  // A cursor past the path's end holds its last record rather than reading
  // beyond the buffer (a long frame can carry it there before a scene ends).
  const uint32_t index = PathCursor < kCameraRecords ? PathCursor : kCameraRecords - 1;
  CameraRecord r;
  std::memcpy(&r, gArena.CameraPath + index * 5, sizeof r);
  BuildRotation(r.pitch, r.yaw, r.pitch);

  const int32_t(&m)[3][3] = Rotation.m;
  const int16_t* mesh = reinterpret_cast<const int16_t*>(gArena.WorldMesh + kMeshVerticesAt);
  int32_t* out = gArena.ProjectedVertices;
  for (int32_t i = 0; i < kSceneVertices; ++i, mesh += 3, out += 3) {
    const int32_t x = WrapAdd(mesh[0], r.tx);
    const int32_t y = WrapAdd(mesh[1], r.ty);
    const int32_t z = WrapAdd(mesh[2], r.tz);
    const auto row = [&](const int32_t(&e)[3]) {
      // The sums keep the matrix's 15 fraction bits, which ProjectPoint expects and shifts away
      // itself.
      return WrapAdd(WrapAdd(WrapMul(e[0], x), WrapMul(e[1], y)), WrapMul(e[2], z));
    };
    const ScreenPoint q = ProjectPoint(row(m[0]), row(m[1]), row(m[2]));
    out[0] = q.x;
    out[1] = q.row;
    out[2] = q.depth;
  }
}

void RenderScene() { RenderSceneUsing(DrawClockwiseTriangles); }

void RenderSceneUsing(TrianglePass* pass) {
  TransformVertices();
  std::memcpy(gArena.VertexUV, gArena.WorldMesh + kMeshTexCoordsAt, kSceneVertices * 8);

  const int16_t* tri = reinterpret_cast<const int16_t*>(gArena.WorldMesh + kMeshTrianglesAt);
  const int32_t* pv = gArena.ProjectedVertices;
  const int32_t* uv = gArena.VertexUV;
  // The pass looks up position and texture coordinates by the same vertex index, so both arrays
  // must be complete by now.
  pass(tri, kSceneTriangles, pv, uv);
}

}  // namespace engine3d

// The camera transform and the scene pipeline: one frame of the textured
// torus seen from the current record of the camera path.
#pragma once
#include <cstdint>

#include "engine3d/fixed.h"
#include "engine3d/rasteriser.h"

namespace engine3d {

// WorldMesh: vertices, triangles and texture coordinates laid end to end.
inline constexpr uint32_t kMeshVertexRoom = 864;      // 32 rings of 27
inline constexpr uint32_t kMeshTriangleRoom = 1612;   // 31 x 26 quads
inline constexpr uint32_t kMeshVerticesAt = 0;        // x, y, z: signed 16-bit each
inline constexpr uint32_t kMeshTrianglesAt = 5184;    // three signed 16-bit vertex indices
inline constexpr uint32_t kMeshTexCoordsAt = 14856;   // u, v: signed 32-bit, 8 fraction bits
inline constexpr uint32_t kMeshTexCoordRoom = 891;    // 33 rings of 27
static_assert(kMeshTrianglesAt == kMeshVertexRoom * 6);
static_assert(kMeshTexCoordsAt == kMeshTrianglesAt + kMeshTriangleRoom * 6);

// What every frame transforms and draws, whatever the mesh holds.
inline constexpr int32_t kSceneVertices = 837;    // 31 rings
inline constexpr int32_t kSceneTriangles = 1560;  // 30 x 26 quads

inline constexpr uint32_t kCameraRecords = 1200;

// One record of CameraPath.
struct CameraRecord {
  int32_t tx, ty, tz;  // added to every vertex: the camera position negated, world units
  int32_t yaw;         // tenths of a degree (3600 per turn)
  int32_t pitch;       // tenths of a degree
};
static_assert(sizeof(CameraRecord) == 20);

// The rotation of the current frame, 1.15 (32767 stands for 1.0).
struct RotationMatrix {
  int32_t m[3][3];
};
inline RotationMatrix Rotation{};

inline uint32_t PathCursor = 0;                    // index of the current CameraRecord
inline int32_t DepthOffset = 0;                    // added to every projected depth
inline const uint16_t* SceneTexture = nullptr;     // 256x256 RGB565 texture on the torus

// A vertex on the screen, as ProjectedVertices holds it.
struct ScreenPoint {
  int32_t x;      // 24.8 screen column
  int32_t row;    // screen row
  int32_t depth;  // twice the camera-space depth plus DepthOffset
};

// Rz * Rx * Ry for angles a (x axis), b (vertical axis), c (view axis), in
// tenths of a degree.
void BuildRotation(int32_t a, int32_t b, int32_t c);
// A camera-space point (world units x32768) on the screen: a pinhole with
// the eye at depth -256 and scale 1 at depth 0, centred on (160, 120).
ScreenPoint Project(int32_t cx, int32_t cy, int32_t cz);
// The vertex pass: ProjectedVertices from the first 837 mesh vertices.
void TransformVertices();
// One frame: vertex pass, texture coordinates into VertexUV, then every
// triangle of the first 1560 that runs clockwise on the screen. ZBuffer and
// FrameBuffer must have been cleared for the frame.
void RenderScene();
// RenderScene with one form of the rasteriser's pass (tests, benchmark).
void RenderSceneUsing(TrianglePass* pass);

// Corner i of the scene's triangles: its projected x, y, depth and its u, v.
inline Vertex SceneCorner(const int32_t* projected, const int32_t* uv, int16_t i) {
  return Vertex{projected[3 * i], projected[3 * i + 1], projected[3 * i + 2], uv[2 * i], uv[2 * i + 1]};
}

// Whether the triangle runs clockwise on the screen, rows growing downward:
// the only ones the triangle pass draws.
inline bool ClockwiseOnScreen(const Vertex& p0, const Vertex& p1, const Vertex& p2) {
  return WrapSub(WrapMul(WrapSub(p0.x, p1.x), WrapSub(p2.y, p1.y)), WrapMul(WrapSub(p1.x, p2.x), WrapSub(p1.y, p0.y))) <
         0;
}

}  // namespace engine3d

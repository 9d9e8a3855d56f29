// The z-buffered, affinely texture-mapped triangle rasteriser and the two
// clears that start every 3D frame. Draws into FrameBuffer and ZBuffer with
// the texture that SceneTexture points to.
#pragma once
#include <cstdint>

namespace engine3d {

// One corner of a triangle as the scene hands it over.
struct Vertex {
  int32_t x;  // 24.8 screen column
  int32_t y;  // screen row
  int32_t z;  // depth, smaller is nearer
  int32_t u;  // texture column, 8 fraction bits
  int32_t v;  // texture row, 8 fraction bits
};

inline constexpr int32_t kScreenWidth = 320;
inline constexpr int32_t kScreenHeight = 240;
inline constexpr int32_t kScreenPixels = kScreenWidth * kScreenHeight;
inline constexpr int32_t kRightEdge = kScreenWidth << 8;  // 320.0 in 24.8
inline constexpr int32_t kFarDepth = 0x7ff80000;          // the ZBuffer's clear value

// Per-row steps of one edge.
struct EdgeSteps {
  int32_t x, u, v, z;
};
// Where one active edge stands on the current row.
struct EdgeSide {
  int32_t x, z, u, v;
};

// Engine-wide state, kept from one triangle to the next. Only the span
// gradients ever carry over: SpanGradients leaves them as they are when the
// triangle has no width at its middle row. (The sixteen-pixel form keeps
// the rest of a triangle's state in registers and writes only du, dv, dz.)
struct RasteriserState {
  Vertex p0{}, p1{}, p2{};        // the corners sorted by row
  EdgeSteps e01{}, e02{}, e12{};  // steps of edges P0-P1, P0-P2, P1-P2
  int32_t du = 0, dv = 0, dz = 0; // per-pixel steps (u and v 8 fraction bits)
  int32_t row = 0;                // the current row
  EdgeSide a{}, b{};              // side A (P0-P1 then P1-P2), side B (P0-P2)
  bool clipped = false;           // the clipped span form is in use
};
inline constinit RasteriserState Raster;

// All 76800 ZBuffer entries to kFarDepth.
void ClearZBuffer();
// All 76800 FrameBuffer pixels (all 240 rows) to black.
void ClearFrame();
// Fills the triangle from SceneTexture, keeping the nearest surface per pixel;
// a depth equal to the stored one wins. Draws rows y0 .. y2-1 within 0 .. 239.
void DrawTriangle(Vertex p0, Vertex p1, Vertex p2);
// The per-pixel steps du, dv, dz of the sorted triangle in Raster.
void SpanGradients();

// The two builds of the span loops, selectable by name for the comparison
// test and the benchmark; DrawTriangle uses the fast one unless the build
// asks for the reference. The fast build takes sixteen pixels of a span at a
// time where the CPU has AVX-512 (checked at start-up) and one at a time
// elsewhere; DrawTriangleScalar is the one-at-a-time form on any CPU.
void DrawTriangleReference(Vertex p0, Vertex p1, Vertex p2);
void DrawTriangleFast(Vertex p0, Vertex p1, Vertex p2);
void DrawTriangleScalar(Vertex p0, Vertex p1, Vertex p2);

// DrawTriangleFast on each clockwise triangle of `count` index triples, in
// order, in the form that takes sixteen pixels at a time. Returns false,
// having drawn nothing, where the CPU (or the build) has no such form.
bool DrawClockwiseWide(const int16_t* triangles, int32_t count, const int32_t* projected, const int32_t* uv);

}  // namespace engine3d

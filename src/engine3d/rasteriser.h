// The z-buffered, affinely texture-mapped triangle rasteriser and the two
// clears that start every 3D frame. Draws into FrameBuffer and ZBuffer with
// the texture that SceneTexture points to.
#pragma once
#include <cstdint>

#include "framework/forms.h"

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

// DrawTriangle on each clockwise triangle (ClockwiseOnScreen) of `count`
// index triples into the projected corners and their u, v, in order.
void DrawClockwiseTriangles(const int16_t* triangles, int32_t count, const int32_t* projected, const int32_t* uv);

// The forms of the rasteriser (framework/forms.h), for its tests and
// benchmark: one triangle, a pass of clockwise triangles (the AVX-512 one
// with its triangles inlined), the ZBuffer's clear (of `z`) and the
// FrameBuffer's (of `f`).
using TriangleLoop = void(Vertex p0, Vertex p1, Vertex p2);
using TrianglePass = void(const int16_t* triangles, int32_t count, const int32_t* projected, const int32_t* uv);
using DepthClear = void(int32_t* z);
using FrameClear = void(uint16_t* f);
framework::Forms<TriangleLoop> TriangleForms();
framework::Forms<TrianglePass> TrianglePassForms();
framework::Forms<DepthClear> ClearZBufferForms();
framework::Forms<FrameClear> ClearFrameForms();
void DrawTriangleReference(Vertex p0, Vertex p1, Vertex p2);

}  // namespace engine3d

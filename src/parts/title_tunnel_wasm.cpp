// The title tunnel's background in wasm32 with simd128: the strips' order,
// eight pixels to a vector, the texels read straight into lanes.
#include "parts/tunnel_parts.h"

#if HORIZON_FORMS_WASM
#include "framework/lanes128.h"
#include "framework/work_arena.h"
#include "precalc/layers.h"
#include "precalc/polar_maps.h"

namespace parts {
namespace fast {
namespace {

using framework::lanes128::AddSaturate565;
using framework::lanes128::LookUpLowBytes;
using framework::lanes128::ReadTexels;
using framework::lanes128::StoreTexelAddresses;

constexpr int kWidth = 320;
constexpr int kLanes = 8;

// As the strips (the marble texels of a strip's rows stay cached from row to
// row), a batch of a strip's rows at a time: the disc texels' addresses, the
// texels, the marble texels' addresses, the texels with the sums. In
// batches, so that the addresses are long written when they are read.
constexpr int kStrip = 64;
constexpr int kBatchRows = 8;
constexpr int kBatch = kBatchRows * kStrip;
static_assert(kWidth % kStrip == 0 && 200 % kBatchRows == 0);

// The column warp as a byte table of warped u, at a fixed address (its reads
// then need no base of their own).
alignas(16) uint8_t gWarpedU[256];

}  // namespace

void DrawTitleTunnelWasm(uint16_t* fb) {
  const framework::WorkArena& arena = framework::gArena;
  const uint16_t* tunnel = arena.SmallTunnelMap;
  const uint16_t* disc = arena.SmallDiscMap;
  const uint16_t* marble = arena.MarbleTexture;
  const uint16_t* nebula = arena.NebulaTexture;
  const uint16_t phase = static_cast<uint16_t>(precalc::PhaseV << 8 | precalc::PhaseU);
  // The column warp: u -> u + Sine63[u + PhaseV]; the row warp's term by
  // the previous disc texel's low five bits (w): Sine63[w + PhaseU], in two
  // 16-entry tables.
  for (int u = 0; u < 256; ++u)
    gWarpedU[u] = static_cast<uint8_t>(u + precalc::Sine63[static_cast<uint8_t>(u + precalc::PhaseV)]);
  alignas(16) uint8_t row[32];
  for (int x = 0; x < 32; ++x) row[x] = static_cast<uint8_t>(precalc::Sine63[static_cast<uint8_t>(x + precalc::PhaseU)]);
  const v128_t rowLow = wasm_v128_load(row), rowHigh = wasm_v128_load(row + 16);
  const v128_t phases = wasm_i16x8_splat(static_cast<int16_t>(phase));

  alignas(16) uint32_t address[kBatch];
  alignas(16) uint16_t b[kBatch];
  uint16_t before[kBatchRows];
  for (int c0 = 0; c0 < kWidth; c0 += kStrip) {
    for (int row0 = 0; row0 < 200; row0 += kBatchRows) {
      for (int r = 0; r < kBatchRows; ++r) {
        const int first = kWidth * (row0 + r) + c0;
        before[r] = first == 0 ? 0 : nebula[static_cast<uint16_t>(disc[first - 1] + phase)];
        for (int j = 0; j < kStrip; j += kLanes)
          StoreTexelAddresses(address + kStrip * r + j, nebula, wasm_i16x8_add(wasm_v128_load(disc + first + j), phases));
      }
      for (int k = 0; k < kBatch; k += kLanes) wasm_v128_store(b + k, ReadTexels(address + k));
      for (int r = 0; r < kBatchRows; ++r) {
        const int first = kWidth * (row0 + r) + c0;
        v128_t last = wasm_i16x8_splat(static_cast<int16_t>(before[r]));
        for (int j = 0; j < kStrip; j += kLanes) {
          const v128_t texels = wasm_v128_load(b + kStrip * r + j);
          // Each lane: the texel of the pixel before (a shift by one lane),
          // its low byte moved up and cut to w; the low byte 0x80, which the
          // swizzles read as out of their tables (0).
          const v128_t previous =
              wasm_i8x16_shuffle(last, texels, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29);
          const v128_t w = wasm_v128_or(wasm_v128_and(wasm_i16x8_shl(previous, 8), wasm_i16x8_splat(0x1F00)),
                                        wasm_i16x8_splat(0x0080));
          const v128_t rowTerm = wasm_v128_or(wasm_i8x16_swizzle(rowLow, w),
                                              wasm_i8x16_swizzle(rowHigh, wasm_i8x16_sub(w, wasm_i8x16_splat(16))));
          // v warped modulo 256 in the high byte, u by the column table in the low.
          const uint16_t* m = tunnel + first + j;
          const v128_t v = wasm_v128_and(wasm_i16x8_add(wasm_v128_load(m), rowTerm), wasm_i16x8_splat(-256));
          StoreTexelAddresses(address + kStrip * r + j, marble, wasm_v128_or(v, LookUpLowBytes(gWarpedU, m)));
          last = texels;
        }
      }
      for (int r = 0; r < kBatchRows; ++r) {
        const int first = kWidth * (row0 + r) + c0;
        for (int j = 0; j < kStrip; j += kLanes) {
          const int k = kStrip * r + j;
          wasm_v128_store(fb + first + j, AddSaturate565(ReadTexels(address + k), wasm_v128_load(b + k)));
        }
      }
    }
  }
}

}  // namespace fast
}  // namespace parts

#endif  // HORIZON_FORMS_WASM

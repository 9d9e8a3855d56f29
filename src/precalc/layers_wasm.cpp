// The tunnel layers in wasm32 with simd128: strips of columns, a block of
// rows at a time, the texel addresses of every layer of the block worked out
// eight lanes at a time, the texels read straight into lanes and combined.
#include "precalc/layers.h"

#if HORIZON_FORMS_WASM
#include <algorithm>

#include "framework/lanes128.h"
#include "framework/work_arena.h"
#include "precalc/polar_maps.h"

namespace precalc {
namespace fast {
namespace {

using namespace framework::lanes128;

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr int kMapWidth = 640;
constexpr int kLanes = 8;
// Strips of 64 columns (a row's texels still cached for the next), blocks of
// eight rows: the addresses are long written when they are read.
constexpr int kStrip = 64;
constexpr int kBlockRows = 8;
constexpr int kBlock = kStrip * kBlockRows;
static_assert(kWidth % kStrip == 0 && kHeight % kBlockRows == 0);

enum class Base { Picture, Warped, WarpedHalved };

// The column warp as a byte table of warped u, at a fixed address.
alignas(16) uint8_t gWarpedU[256];

// The warps of a pass: the row term (Sine63 of the column counted from the
// right edge, in the high byte) by column, the column warp by u.
struct Warps {
  alignas(16) uint16_t row[kWidth];
  Warps() {
    for (int c = 0; c < kWidth; ++c)
      row[c] = static_cast<uint16_t>(
          static_cast<uint8_t>(Sine63[static_cast<uint8_t>(static_cast<uint8_t>(kWidth - c) + PhaseU)]) << 8);
    for (int u = 0; u < 256; ++u) gWarpedU[u] = static_cast<uint8_t>(u + Sine63[static_cast<uint8_t>(u + PhaseV)]);
  }
  // The texel indices of a warped layer at eight map entries of column c:
  // v plus the row term modulo 256, u by the column table.
  v128_t Index(const uint16_t* map, int c) const {
    const v128_t v = wasm_v128_and(wasm_i16x8_add(wasm_v128_load(map), wasm_v128_load(row + c)), wasm_i16x8_splat(-256));
    return wasm_v128_or(v, LookUpLowBytes(gWarpedU, map));
  }
};

template <Base kBase, bool kAdd, bool kMix>
void DrawStack(const LayerStack& s) {
  uint16_t* fb = framework::gArena.FrameBuffer;
  const Warps warps;
  const v128_t phase = wasm_i16x8_splat(static_cast<int16_t>(PhaseV << 8 | PhaseU));
  enum { kDrawn, kAdded, kMixed };
  alignas(16) uint32_t address[3][kBlock];
  // The covered rectangle's odd rows are left as they are, in whole vectors.
  const int32_t left = (std::max(s.coveredLeft, 0) + kLanes - 1) / kLanes * kLanes;
  const int32_t right = std::min(s.coveredRight, kWidth) / kLanes * kLanes;
  const auto covered = [&](int row, int column) {
    return row % 2 == 1 && row >= s.coveredTop && row < s.coveredBottom && column >= left && column < right;
  };
  for (int c0 = 0; c0 < kWidth; c0 += kStrip) {
    for (int r0 = 0; r0 < kHeight; r0 += kBlockRows) {
      for (int r = 0; r < kBlockRows; ++r) {
        for (int j = 0; j < kStrip; j += kLanes) {
          if (covered(r0 + r, c0 + j)) continue;
          const int at = kMapWidth * (r0 + r) + c0 + j, k = kStrip * r + j;
          if constexpr (kBase != Base::Picture)
            StoreTexelAddresses(address[kDrawn] + k, s.drawnTexture, warps.Index(s.drawnMap + at, c0 + j));
          if constexpr (kAdd)
            StoreTexelAddresses(address[kAdded] + k, s.addedTexture, wasm_i16x8_add(wasm_v128_load(s.addedMap + at), phase));
          if constexpr (kMix)
            StoreTexelAddresses(address[kMixed] + k, s.mixedTexture, warps.Index(s.mixedMap + at, c0 + j));
        }
      }
      for (int r = 0; r < kBlockRows; ++r) {
        uint16_t* const p = fb + kWidth * (r0 + r) + c0;
        for (int j = 0; j < kStrip; j += kLanes) {
          if (covered(r0 + r, c0 + j)) continue;
          const int k = kStrip * r + j;
          v128_t pixels;
          if constexpr (kBase == Base::Picture) pixels = wasm_v128_load(p + j);
          else pixels = ReadTexels(address[kDrawn] + k);
          if constexpr (kBase == Base::WarpedHalved) pixels = Halve565(pixels);
          if constexpr (kAdd) pixels = AddSaturate565(ReadTexels(address[kAdded] + k), pixels);
          if constexpr (kMix) pixels = AverageMix565(ReadTexels(address[kMixed] + k), pixels);
          wasm_v128_store(p + j, pixels);
        }
      }
    }
  }
}

}  // namespace

// The stacks the parts draw in one pass each (a warped layer with a scrolled
// one added, and a third mixed in or not); any other one layer a pass, as
// the other forms do.
void DrawLayersWasm(const LayerStack& s) {
  const bool add = s.addedMap != nullptr, mix = s.mixedMap != nullptr;
  if (s.drawnMap && !s.halved && add) {
    if (mix) DrawStack<Base::Warped, true, true>(s);
    else DrawStack<Base::Warped, true, false>(s);
    return;
  }
  if (s.drawnMap && s.halved) DrawStack<Base::WarpedHalved, false, false>(s);
  else if (s.drawnMap) DrawStack<Base::Warped, false, false>(s);
  if (add) DrawStack<Base::Picture, true, false>(s);
  if (mix) DrawStack<Base::Picture, false, true>(s);
}

}  // namespace fast
}  // namespace precalc

#endif  // HORIZON_FORMS_WASM

// The title tunnel's background where the CPU has AVX-512 with byte permutes
// (checked at start-up): the strips' order, 32 pixels to a vector.
#include "parts/tunnel_parts.h"

#if HORIZON_FORMS_X86_64
#include <cstring>

#include "framework/work_arena.h"
#include "framework/lanes512.h"
#include "precalc/layers.h"
#include "precalc/polar_maps.h"

namespace parts {
namespace fast {
namespace {

using framework::lanes512::AddSaturate565;
using framework::lanes512::ByteTable;
using framework::lanes512::LookUpLowBytes;

constexpr int kPixels = 320 * 200;
constexpr int kWidth = 320;
constexpr int kLanes = 32;  // 16-bit pixels to a vector

// Texels by the indices of a buffer, one by one: two indices per 32-bit read
// (fewer instructions than a read each, and than four per 64-bit read).
inline void ReadTexels(const uint16_t* texture, const uint16_t* index, uint16_t* texels, int n) {
#pragma GCC unroll 4
  for (int i = 0; i < n; i += 2) {
    uint32_t x;
    std::memcpy(&x, index + i, sizeof x);
    texels[i] = texture[x & 0xFFFFu];
    texels[i + 1] = texture[x >> 16];
  }
}

// The frame's warp tables and constants.
struct Frame {
  ByteTable columnWarp;
  __m512i rowWarp, phases, shift;
  uint16_t phase;
};

HORIZON_TARGET_WIDE_INLINE void Prepare(Frame& f) {
  f.phase = static_cast<uint16_t>(precalc::PhaseV << 8 | precalc::PhaseU);
  // The column warp: u -> u + Sine63[u + PhaseV]; the row warp's term by the
  // low byte of the previous disc texel (w is its low five bits, and vpermb
  // reads six): Sine63[w + PhaseU].
  alignas(64) uint8_t column[256];
  alignas(64) uint8_t row[64];
  for (int u = 0; u < 256; ++u)
    column[u] = static_cast<uint8_t>(u + precalc::Sine63[static_cast<uint8_t>(u + precalc::PhaseV)]);
  for (int x = 0; x < 64; ++x)
    row[x] = static_cast<uint8_t>(precalc::Sine63[static_cast<uint8_t>((x & 31) + precalc::PhaseU)]);
  f.columnWarp = framework::lanes512::LoadByteTable(column);
  f.rowWarp = _mm512_load_si512(row);
  f.phases = _mm512_set1_epi16(static_cast<int16_t>(f.phase));
  // Byte i of (before, texels) from byte 61 + i: the previous pixel's texel's
  // low byte in the high byte of each lane.
  alignas(64) uint8_t back3[64];
  for (int i = 0; i < 64; ++i) back3[i] = static_cast<uint8_t>(61 + i);
  f.shift = _mm512_load_si512(back3);
}

// The marble indices of 32 pixels: map entries e with u warped by the column
// table and v by the row term of each pixel's left neighbour's disc texel
// (b's lanes after `last`'s top lane), modulo 256.
HORIZON_TARGET_WIDE_INLINE __m512i MarbleIndex(const Frame& f, __m512i e, __m512i last, __m512i b) {
  constexpr __mmask64 kHigh = 0xAAAAAAAAAAAAAAAAull;
  const __m512i w = _mm512_permutex2var_epi8(last, f.shift, b);
  const __m512i v = _mm512_maskz_permutexvar_epi8(kHigh, w, f.rowWarp);
  return _mm512_add_epi8(LookUpLowBytes(f.columnWarp, e), v);
}

// The strips of the portable form (the marble texels of a strip's rows stay
// cached from row to row), a batch of a strip's rows at a time: the disc
// indices of the batch, their texels read one by one, the marble indices,
// their texels, the sums. In batches, so that the vector loads of the texels
// find the scalar stores long done (a load that the store queue still holds
// the bytes of, in pieces, waits for them).
constexpr int kStrip = 64;
constexpr int kVectors = kStrip / kLanes;
static_assert(kWidth % kStrip == 0 && kStrip % kLanes == 0);
constexpr int kBatchRows = 8;
constexpr int kBatch = kBatchRows * kStrip;

HORIZON_TARGET_WIDE void DrawWide(uint16_t* fb) {
  const framework::WorkArena& arena = framework::gArena;
  const uint16_t* tunnel = arena.SmallTunnelMap;
  const uint16_t* disc = arena.SmallDiscMap;
  const uint16_t* marble = arena.MarbleTexture;
  const uint16_t* nebula = arena.NebulaTexture;
  Frame f;
  Prepare(f);
  alignas(64) uint16_t index[kBatch];
  alignas(64) uint16_t b[kBatch];
  alignas(64) uint16_t a[kBatch];
  uint16_t before[kBatchRows];
  static_assert(200 % kBatchRows == 0);
  for (int c0 = 0; c0 < kWidth; c0 += kStrip) {
    for (int row0 = 0; row0 < 200; row0 += kBatchRows) {
      for (int r = 0; r < kBatchRows; ++r) {
        const int first = kWidth * (row0 + r) + c0;
        before[r] = first == 0 ? 0 : nebula[static_cast<uint16_t>(disc[first - 1] + f.phase)];
        for (int j = 0; j < kVectors; ++j)
          _mm512_store_si512(index + kStrip * r + kLanes * j,
                             _mm512_add_epi16(_mm512_loadu_si512(disc + first + kLanes * j), f.phases));
      }
      ReadTexels(nebula, index, b, kBatch);
      for (int r = 0; r < kBatchRows; ++r) {
        const int first = kWidth * (row0 + r) + c0;
        __m512i last = _mm512_set1_epi16(static_cast<int16_t>(before[r]));
        for (int j = 0; j < kVectors; ++j) {
          const __m512i bj = _mm512_load_si512(b + kStrip * r + kLanes * j);
          _mm512_store_si512(index + kStrip * r + kLanes * j,
                             MarbleIndex(f, _mm512_loadu_si512(tunnel + first + kLanes * j), last, bj));
          last = bj;
        }
      }
      ReadTexels(marble, index, a, kBatch);
      for (int r = 0; r < kBatchRows; ++r) {
        const int first = kWidth * (row0 + r) + c0;
        for (int j = 0; j < kVectors; ++j) {
          const int k = kStrip * r + kLanes * j;
          _mm512_storeu_si512(fb + first + kLanes * j,
                              AddSaturate565(_mm512_load_si512(a + k), _mm512_load_si512(b + k)));
        }
      }
    }
  }
}

}  // namespace

void DrawTitleTunnelWide(uint16_t* fb) { DrawWide(fb); }

}  // namespace fast
}  // namespace parts

#endif  // HORIZON_FORMS_X86_64

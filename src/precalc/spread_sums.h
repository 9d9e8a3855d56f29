// Pixels spread for adding: each RGB565 field over 32 bits with a free bit
// above it (blue bits 0-5, green 6-12, red 13-18), so that two spread pixels
// add without carries between the fields and their sum indexes a table of the
// saturated pixels. The loops without a vector unit (the i486) add so.
#pragma once
#include <cstdint>

#include "framework/work_arena.h"

namespace precalc {

inline constexpr uint32_t kSpreadSums = 1u << 19;  // the sums: blue 6 bits, green 7, red 6

constexpr uint32_t SpreadPixel(uint16_t c) { return (c & 0x1Fu) | (c & 0x7E0u) << 1 | (c & 0xF800u) << 2; }

// n pixels spread.
void SpreadPixels(const uint16_t* pixels, uint32_t* spread, uint32_t n);

// sums[SpreadPixel(a) + SpreadPixel(b)] = AddSaturate(a, b), kSpreadSums entries.
void FillSaturatedSums(uint16_t* sums);

// The one such table every loop reads: in the arena after its buffers (bytes
// the precalculation leaves at 0), past the title tunnel's warps and sums.
inline constexpr uint32_t kSaturatedSumsOffset = ((framework::kBuffersTotal + 4095) & ~4095u) + 7 * 131072;
static_assert(kSaturatedSumsOffset + 2 * kSpreadSums <= framework::kWorkArenaBytes);
// Makes it once the precalculation is done (after the arena's dump), before
// any part runs; the loops find it at SaturatedSums().
void MakeSaturatedSums();
inline uint16_t* SaturatedSums() { return reinterpret_cast<uint16_t*>(framework::gArena.base + kSaturatedSumsOffset); }

}  // namespace precalc

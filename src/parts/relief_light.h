// The relief lit by a wandering light spot: the bump table folds the relief's
// slopes and the position in the picture into light-map indices, so that
// moving the light is one addition per pixel.
#pragma once
#include <cstdint>

#include "framework/forms.h"

namespace parts {

inline constexpr uint32_t kReliefDivisor = 41943;  // music clock counts per step, about 35 ms
inline uint16_t LightOffset = 0;  // added to every BumpTable entry

// BumpTable from the ReliefMap at the start of ScratchPicture.
void BuildBumpTable();
// LightMap: a radial grey spot cut out by ball.raw (65536 bytes at `ball`).
void BuildLightMap(const uint8_t* ball);
// The 320x200 picture: texture plus the light found through the table.
void ShadeRelief();
// The shading loop's forms (framework/forms.h), for its test and benchmark.
using ShadePass = void();
framework::Forms<ShadePass> ShadeReliefForms();
namespace reference {
void ShadeRelief();  // per pixel as the algorithm reads
}
namespace fast {
void ShadeRelief();  // a row's light texels gathered first, then added lane-wise
}
namespace sums {
// Each pixel one read from a table of the saturated sums (the fast form
// until UseReliefSumTables has laid them out).
void ShadeRelief();
#if HORIZON_FORMS_I386
void ShadeReliefI386();  // the same in i486 assembly
#endif
}  // namespace sums
// Bytes the sum tables take: the texture spread, the light map spread twice
// over (the offset then needs no wrap); the sums read the saturated sum of
// every pair of spread pixels from precalc::SaturatedSums, which must be made.
inline constexpr uint32_t kReliefSumTableBytes = 4 * 64000 + 4 * 2 * 65536;
// Lays the sum tables out in `memory` (kReliefSumTableBytes, 4-byte aligned)
// from the ReliefTexture and LightMap as they are now (the precalculation
// makes them; nothing changes them later), for the sums forms from now on;
// null goes back to none.
void UseReliefSumTables(void* memory);
#if HORIZON_FORMS_X86_64
namespace wide {
void ShadeRelief();  // thirty-two pixels a step, the texels by vector gathers
}
#endif
// LightOffset for scene time t.
uint16_t LightOffsetAt(int32_t t);
// PartIndex 14 and 21: until the song reaches the part's own order.
void ReliefLight();

}  // namespace parts

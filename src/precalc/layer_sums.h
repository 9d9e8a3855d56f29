// The scrolled layer added over the picture from sum tables, for CPUs
// without a vector unit (the DOS program). The marble textures are kept
// spread out on 32 bits, their fields apart with a free bit above each
// (blue bits 0-4, green 6-11, red 13-17), as is every pixel value in a table
// of 65536: one add sums a texel and a pixel without carrying across fields,
// and one read of a clamp table of 2^19 entries gives the saturated pixel.
// Per pixel a map entry, the texel's sum, the pixel's sum, the add, the
// clamp; the saturating add alone took eight and a half instructions.
#pragma once
#include <cstdint>

#include "framework/forms.h"
#include "precalc/layers.h"

namespace precalc {

// Bytes the sum tables take: the clamp table (2^19 entries of 16 bits),
// every pixel value spread, MarbleTexture and TealMarbleTexture spread (each
// twice over, so that an entry plus the phase word needs no wrap); and
// with them MixTexture with each field's lowest bit cleared (the word
// tunnel's layer mixed with itself), and the flower tunnel's run of textures
// spread with its table's first 400 rows as indices into it.
// The run of texture buffers from NebulaTexture on that the flower tunnel
// scrolls through, as 16-bit texels: its scroll and entries reach 393,212
// bytes into it.
inline constexpr uint32_t kFlowerRunTexels = 196608;
// The flower table's rows that lie in its own buffer (the rest run on into
// ZBuffer, which later parts overwrite), 640 entries each.
inline constexpr uint32_t kFlowerIndexEntries = 400 * 640;
inline constexpr uint32_t kLayerSumTableBytes =
    2 * (1u << 19) + 4 * 65536 + 2 * 2 * 4 * 65536 + 2 * 65536 + 4 * kFlowerRunTexels + 2 * kFlowerIndexEntries;

// Lays the sum tables out in `memory` (kLayerSumTableBytes, 4-byte aligned)
// from MarbleTexture, TealMarbleTexture, MixTexture, the run from
// NebulaTexture on and FlowerTable's first 400 rows as they are now (the
// precalculation makes them; nothing changes them later), for the forms that
// use them from now on; null goes back to none.
void UseLayerSumTables(void* memory);

// `texture` AND 0xF7DE texel by texel where it is the MixTexture of the
// tables, otherwise null.
const uint16_t* HalvedTexels(const uint16_t* texture);

// The tables as the loops of other layers read them (null when there are
// none): the clamp table at their start, the pixel values' sums and the
// marble's at these byte offsets.
const uint8_t* LayerSumTables();
const uint16_t* SpreadMarble();  // the MarbleTexture the tables were made from
// The spread texels of the run from `textures` (NebulaTexture's first byte)
// on, texel i from byte 2i, where the tables were made from that run; else null.
const uint32_t* SpreadRun(const uint8_t* textures);
// Entry e of `table` (FlowerTable) as an index into the run's spread texels,
// (table[e] AND 0x1FFFE) / 2, for e below kFlowerIndexEntries, where the
// tables were made from that table; else null.
const uint16_t* FlowerIndices(const uint32_t* table);
inline constexpr uint32_t kLayerPixelSumsOffset = 2 * (1u << 19);
inline constexpr uint32_t kLayerMarbleSumsOffset = kLayerPixelSumsOffset + 4 * 65536;

namespace sums {
// The scrolled layer s.addedMap / s.addedTexture added over the picture from
// the sum tables; false (nothing drawn) when there are none or the texture
// is not one of the two spread.
bool AddScrolledLayer(const LayerStack& s);
#if HORIZON_FORMS_I386
bool AddScrolledLayerI386(const LayerStack& s);  // the same in i486 assembly
#endif
}  // namespace sums

}  // namespace precalc

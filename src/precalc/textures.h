// The six 256x256 textures and the two logo sprites, made from the small
// indexed pictures the program carries (see data/artwork.h).
//
// A texture is 256x256 RGB565, row-major, addressed by the 16-bit index
// v*256 + u. The blur and the upscaling use the start of FrameBuffer as
// scratch (258 rows of 256 pixels); nothing is on screen while they run.
#pragma once
#include <cstddef>
#include <cstdint>

#include "framework/forms.h"

#include "data/artwork.h"

namespace precalc {

// Palette-converts a 64x64 picture and doubles every pixel into the top-left
// 128x128 quadrant of the texture; the other three quadrants keep their contents.
void ExpandPicture(uint16_t* texture, const uint8_t* picture);
// One 8-neighbour blur of the whole texture in place; the texture is read as
// a ring of 65536 texels (offsets wrap modulo 65536, corner samples beyond it black).
void BlurTexture(uint16_t* texture);
// The blur loop alone over rows*rowLength pixels: destination[k] is the
// per-field average (rounded down) of the eight neighbours of source[k] at
// -257, -256, -255, -1, +1, +255, +256, +257; the centre is not used. The
// 256 pixels before and after the run are read too; the two samples beyond
// those (-257 of the first pixel, +257 of the last) count as black. Source
// and destination must not overlap.
void BlurPass(const uint16_t* source, uint16_t* destination, int rows = 256, int rowLength = 256);
// Doubles the top-left 128x128 quadrant over the whole texture, reading from
// a copy of the texture made first in the scratch.
void UpscaleQuadrant(uint16_t* texture);
// ExpandPicture, BlurTexture, UpscaleQuadrant, BlurTexture.
void BuildTexture(uint16_t* texture, const uint8_t* picture);
// ExpandPicture, 4 x BlurTexture, UpscaleQuadrant, 4 x BlurTexture.
void BuildSoftTexture(uint16_t* texture, const uint8_t* picture);
// Row 0 <- a copy of row 254.
void CopyRow254(uint16_t* texture);
// MixTexture <- AddSaturate(MarbleTexture, NebulaTexture), then CopyRow254 and 4 blurs.
void MixTextures();
// Clears the red field of 131072 pixels from the start of SoftMarbleTexture's
// buffer into the same positions from the start of TealMarbleTexture's: it runs
// across buffer borders on purpose and so fills TealMarbleTexture from
// SoftMarbleTexture and rows 0-247 of TealMixTexture from MixTexture.
void StripRed();
// Every pixel <- PaletteToPixel(palette[index]), in row-major order, for a
// picture of pixelCount index bytes followed by its 768-byte palette.
void ConvertPicture(uint16_t* sprite, const uint8_t* picture, size_t pixelCount);
// The same for a picture array of the data (its size gives the pixel count).
template <size_t N>
void ConvertPicture(uint16_t* sprite, const uint8_t (&picture)[N]) {
  static_assert(N > static_cast<size_t>(data::kPaletteBytes));
  ConvertPicture(sprite, picture, N - data::kPaletteBytes);
}

// The forms of the blur loop and of the texture sum (framework/forms.h), for
// their tests and benchmark.
using BlurLoop = void(const uint16_t* source, uint16_t* destination, int rows, int rowLength);
using AddTexturesLoop = void(uint16_t* destination, const uint16_t* a, const uint16_t* b);
framework::Forms<BlurLoop> BlurForms();
framework::Forms<AddTexturesLoop> AddTexturesForms();
namespace reference {
// The plain loop, eight reads per pixel.
void BlurPass(const uint16_t* source, uint16_t* destination, int rows, int rowLength);
// The per-texel AddSaturate loop of MixTextures (65536 texels).
void AddTextures(uint16_t* destination, const uint16_t* a, const uint16_t* b);
}  // namespace reference
namespace fast {
// Fields spread into 32-bit lanes (the eight sums never carry into each other),
// summed from three-pixel line sums: each pixel is spread and added once.
void BlurPass(const uint16_t* source, uint16_t* destination, int rows, int rowLength);
// AddSaturate on 16-bit lanes, in a form the compiler vectorises.
void AddTextures(uint16_t* destination, const uint16_t* a, const uint16_t* b);
}  // namespace fast

}  // namespace precalc

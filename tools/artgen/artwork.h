// The program's artwork, made from code.
#pragma once
#include <cstdint>
#include <vector>

#include "picture.h"

namespace artgen {

inline constexpr int kFontWidth = 488, kFontHeight = 35, kGlyphAdvance = 18, kGlyphInk = 17;

IndexedPicture MakeNebula();  // 64x64, tiles seamlessly
IndexedPicture MakeMarble();  // 64x64, tiles seamlessly
IndexedPicture MakeBanner();  // 320x64, black (index 0) around the lettering
IndexedPicture MakeEmblem();  // 96x96, black (index 0) around the emblem
std::vector<uint8_t> MakeTitleFont();  // 488x35 bytes, ink = 1

}  // namespace artgen

namespace artgen {

struct Artwork {
  IndexedPicture nebula, marble, banner, emblem;
  std::vector<uint8_t> font;
};
Artwork MakeArtwork();

}  // namespace artgen

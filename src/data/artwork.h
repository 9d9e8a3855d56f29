// The pictures and the font that the program carries.
#pragma once
#include <cstdint>

namespace data {

// Indexed pictures: width*height index bytes, row-major, then a palette of 256
// entries of three 6-bit values (red, green, blue).
inline constexpr int kPaletteBytes = 768;
extern const uint8_t NebulaPicture[64 * 64 + kPaletteBytes];    // soft purple and white clouds
extern const uint8_t MarblePicture[64 * 64 + kPaletteBytes];    // green, gold and purple marbling
extern const uint8_t BannerPicture[320 * 64 + kPaletteBytes];   // lettered logo on black
extern const uint8_t EmblemPicture[96 * 96 + kPaletteBytes];    // lettered emblem on black

// 488x35, one byte per pixel, 0 = background; glyph n in columns 18n..18n+17,
// ink within the first 17 columns; glyphs 0-25 are 'a'-'z', glyph 26 ('{') blank.
inline constexpr int kTitleFontWidth = 488;
inline constexpr int kTitleFontHeight = 35;
extern const uint8_t TitleFont[kTitleFontWidth * kTitleFontHeight];

}  // namespace data

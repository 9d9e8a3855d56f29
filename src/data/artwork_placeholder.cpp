// Stand-in artwork (all black) until the generated pictures land.
#include "data/artwork.h"

namespace data {
const uint8_t NebulaPicture[64 * 64 + kPaletteBytes] = {};
const uint8_t MarblePicture[64 * 64 + kPaletteBytes] = {};
const uint8_t BannerPicture[320 * 64 + kPaletteBytes] = {};
const uint8_t EmblemPicture[96 * 96 + kPaletteBytes] = {};
const uint8_t TitleFont[kTitleFontWidth * kTitleFontHeight] = {};
}  // namespace data

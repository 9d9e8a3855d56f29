// The title font: the letters rasterised 1:1 with hard edges, each sampled at
// pixel centres so that stems and bars land on whole pixels.
#include "artwork.h"
#include "letters.h"

namespace artgen {

std::vector<uint8_t> MakeTitleFont() {
  std::vector<uint8_t> font(static_cast<size_t>(kFontWidth * kFontHeight), 0);
  for (int g = 0; g < 26; ++g) {
    const Letter letter = MakeLetter(static_cast<char>('a' + g));
    // Centre the letter in its 17 ink columns; cap height 33 from row 1.
    const float ox = Floor((static_cast<float>(kGlyphInk) - letter.width) * 0.5f);
    for (int y = 0; y < kFontHeight; ++y) {
      for (int x = 0; x < kGlyphInk; ++x) {
        const Vec2 p{static_cast<float>(x) + 0.5f - ox, static_cast<float>(y) + 0.5f - 1.0f};
        if (letter.shape(p) < 0) font[static_cast<size_t>(y * kFontWidth + g * kGlyphAdvance + x)] = 1;
      }
    }
  }
  return font;
}

}  // namespace artgen

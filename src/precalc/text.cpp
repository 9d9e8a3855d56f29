#include "precalc/text.h"

#include "data/artwork.h"
#include "framework/work_arena.h"

namespace precalc {
namespace {

constexpr int kAdvance = 18;       // glyph width and advance in pixels
constexpr int kGlyphs = 27;        // 'a'..'z' and the blank '{'
constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 240;

template <bool kInverted>
void Draw(const uint8_t* font) {
  uint16_t* fb = framework::gArena.FrameBuffer;
  const char* s = TextString;
  if (s == nullptr) return;
  for (int i = 0; s[i] != '$'; ++i) {
    // Only the font's 27 glyphs exist; any other byte advances like a blank.
    const int g = static_cast<unsigned char>(s[i]) - 'a';
    if (g < 0 || g >= kGlyphs) continue;
    const int left = TextX + kAdvance * i;
    for (int y = 0; y < data::kTitleFontHeight; ++y) {
      const int row = TextY + y;
      const uint8_t* ink = font + data::kTitleFontWidth * y + kAdvance * g;
      for (int x = 0; x < kAdvance; ++x) {
        if (ink[x] == 0) continue;
        const int column = left + x;
        // Text is placed inside the picture; a stray pixel is dropped, not
        // written into the neighbouring buffer.
        if (column < 0 || column >= kPictureWidth || row < 0 || row >= kPictureHeight) continue;
        uint16_t& p = fb[kPictureWidth * row + column];
        p = kInverted ? static_cast<uint16_t>(0u - p) : uint16_t{0xFFFF};
      }
    }
  }
}

}  // namespace

void DrawText(const uint8_t* font) { Draw<false>(font); }
void DrawTextInverted(const uint8_t* font) { Draw<true>(font); }
void DrawText() { Draw<false>(data::TitleFont); }
void DrawTextInverted() { Draw<true>(data::TitleFont); }

}  // namespace precalc

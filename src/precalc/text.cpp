#include "precalc/text.h"

#include "framework/lanes512.h"

#include "data/artwork.h"
#include "framework/work_arena.h"

namespace precalc {
namespace {

constexpr int kAdvance = 18;       // glyph width and advance in pixels
constexpr int kGlyphs = 27;        // 'a'..'z' and the blank '{'
constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 240;

// The new value of a pixel under the ink.
template <bool kInverted>
uint16_t Inked(uint16_t p) {
  return kInverted ? static_cast<uint16_t>(0u - p) : uint16_t{0xFFFF};
}

// Glyph g with its left edge at column `left`, pixel by pixel.
template <bool kInverted>
void DrawGlyph(const uint8_t* font, int g, int left) {
  uint16_t* fb = framework::gArena.FrameBuffer;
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
      p = Inked<kInverted>(p);
    }
  }
}

enum class Form { kReference, kLanes, kInk, kInkI386, kWide };

// The same for a glyph wholly inside the picture. kLanes: every pixel of a
// glyph row is stored, the ink's mask choosing between the new value and the
// old one, so that the loop vectorises; kInk (no vector unit): a test per ink
// byte and a store only under the ink.
template <bool kInverted, Form kForm>
void DrawGlyphInside(const uint8_t* font, int g, int left) {
  uint16_t* fb = framework::gArena.FrameBuffer;
  for (int y = 0; y < data::kTitleFontHeight; ++y) {
    const uint8_t* ink = font + data::kTitleFontWidth * y + kAdvance * g;
    uint16_t* p = fb + kPictureWidth * (TextY + y) + left;
    for (int x = 0; x < kAdvance; ++x) {
      if constexpr (kForm == Form::kInk) {
        if (ink[x] != 0) p[x] = Inked<kInverted>(p[x]);
      } else {
        const uint16_t mask = static_cast<uint16_t>(-static_cast<uint16_t>(ink[x] != 0));
        p[x] = static_cast<uint16_t>((Inked<kInverted>(p[x]) & mask) | (p[x] & ~mask));
      }
    }
  }
}

#if HORIZON_FORMS_I386
// kInk in i486 assembly, a glyph row written out: per pixel a compare of its
// ink byte with 0 and a jump, and under the ink one instruction on the pixel
// in memory (negw, or a store of white).
#define HORIZON_INK_PIXEL(x, op) "cmpb $0, " #x "(%[ink])\n\tje 1f\n\t" op " 2*" #x "(%[p])\n1:\n\t"
#define HORIZON_INK_ROW(op)                                                                                   \
  HORIZON_INK_PIXEL(0, op) HORIZON_INK_PIXEL(1, op) HORIZON_INK_PIXEL(2, op) HORIZON_INK_PIXEL(3, op)           \
  HORIZON_INK_PIXEL(4, op) HORIZON_INK_PIXEL(5, op) HORIZON_INK_PIXEL(6, op) HORIZON_INK_PIXEL(7, op)           \
  HORIZON_INK_PIXEL(8, op) HORIZON_INK_PIXEL(9, op) HORIZON_INK_PIXEL(10, op) HORIZON_INK_PIXEL(11, op)         \
  HORIZON_INK_PIXEL(12, op) HORIZON_INK_PIXEL(13, op) HORIZON_INK_PIXEL(14, op) HORIZON_INK_PIXEL(15, op)       \
  HORIZON_INK_PIXEL(16, op) HORIZON_INK_PIXEL(17, op)
static_assert(kAdvance == 18, "a glyph row as written out");

template <bool kInverted>
void DrawGlyphInsideI386(const uint8_t* font, int g, int left) {
  uint16_t* fb = framework::gArena.FrameBuffer;
  for (int y = 0; y < data::kTitleFontHeight; ++y) {
    const uint8_t* ink = font + data::kTitleFontWidth * y + kAdvance * g;
    uint16_t* p = fb + kPictureWidth * (TextY + y) + left;
    if constexpr (kInverted)
      asm volatile(HORIZON_INK_ROW("negw") : : [ink] "r"(ink), [p] "r"(p) : "cc", "memory");
    else
      asm volatile(HORIZON_INK_ROW("movw $-1,") : : [ink] "r"(ink), [p] "r"(p) : "cc", "memory");
  }
}
#undef HORIZON_INK_ROW
#undef HORIZON_INK_PIXEL
#endif

#if HORIZON_FORMS_X86_64
// With AVX-512: a glyph row's 18 ink bytes as a mask, and only the pixels
// under it read and stored, by masked moves.
template <bool kInverted>
HORIZON_TARGET_WIDE void DrawGlyphInsideWide(const uint8_t* font, int g, int left) {
  static_assert(kAdvance <= 32);
  constexpr __mmask32 kGlyphRow = (__mmask32{1} << kAdvance) - 1;
  uint16_t* fb = framework::gArena.FrameBuffer;
  const __m512i zero = _mm512_setzero_si512();
  for (int y = 0; y < data::kTitleFontHeight; ++y) {
    const __m256i ink = _mm256_maskz_loadu_epi8(kGlyphRow, font + data::kTitleFontWidth * y + kAdvance * g);
    const __mmask32 under = _mm256_test_epi8_mask(ink, ink);
    uint16_t* p = fb + kPictureWidth * (TextY + y) + left;
    if constexpr (kInverted)
      _mm512_mask_storeu_epi16(p, under, _mm512_sub_epi16(zero, _mm512_maskz_loadu_epi16(under, p)));
    else
      _mm512_mask_storeu_epi16(p, under, _mm512_set1_epi16(-1));
  }
}

#endif

template <bool kInverted, Form kForm>
void Draw(const uint8_t* font) {
  const char* s = TextString;
  if (s == nullptr) return;
  for (int i = 0; s[i] != '$'; ++i) {
    // Only the font's 27 glyphs exist; any other byte advances like a blank.
    const int g = static_cast<unsigned char>(s[i]) - 'a';
    if (g < 0 || g >= kGlyphs) continue;
    const int left = TextX + kAdvance * i;
    const bool inside = left >= 0 && left + kAdvance <= kPictureWidth && TextY >= 0 &&
                        TextY + data::kTitleFontHeight <= kPictureHeight;
    if constexpr (kForm == Form::kWide) {
#if HORIZON_FORMS_X86_64
      if (inside) {
        DrawGlyphInsideWide<kInverted>(font, g, left);
        continue;
      }
#endif
      DrawGlyph<kInverted>(font, g, left);
    } else if (kForm == Form::kInkI386 && inside) {
#if HORIZON_FORMS_I386
      DrawGlyphInsideI386<kInverted>(font, g, left);
#endif
    } else if (kForm != Form::kReference && inside) {
      DrawGlyphInside<kInverted, kForm>(font, g, left);
    } else {
      DrawGlyph<kInverted>(font, g, left);
    }
  }
}

}  // namespace

namespace reference {
void DrawText(const uint8_t* font) { Draw<false, Form::kReference>(font); }
void DrawTextInverted(const uint8_t* font) { Draw<true, Form::kReference>(font); }
}  // namespace reference

namespace fast {
void DrawTextLanes(const uint8_t* font) { Draw<false, Form::kLanes>(font); }
void DrawTextInvertedLanes(const uint8_t* font) { Draw<true, Form::kLanes>(font); }
void DrawTextInk(const uint8_t* font) { Draw<false, Form::kInk>(font); }
void DrawTextInvertedInk(const uint8_t* font) { Draw<true, Form::kInk>(font); }
#if HORIZON_FORMS_I386
void DrawTextInkI386(const uint8_t* font) { Draw<false, Form::kInkI386>(font); }
void DrawTextInvertedInkI386(const uint8_t* font) { Draw<true, Form::kInkI386>(font); }
#endif
#if HORIZON_FORMS_X86_64
void DrawTextWide(const uint8_t* font) { Draw<false, Form::kWide>(font); }
void DrawTextInvertedWide(const uint8_t* font) { Draw<true, Form::kWide>(font); }
#endif
}  // namespace fast

namespace {
// The lanes where the compiler has vectors, the ink without (the i486).
constexpr framework::Form<TextLoop> kTextForms[] = {
    {"reference", framework::Tier::Reference, reference::DrawText},
    {"lanes", framework::Tier::Portable, fast::DrawTextLanes},
#if HORIZON_FORMS_I386
    {"ink, i486 assembly", framework::Tier::I386, fast::DrawTextInkI386},
#endif
    {"ink", framework::Tier::I386, fast::DrawTextInk},
#if HORIZON_FORMS_X86_64
    {"AVX-512", framework::Tier::Wide, fast::DrawTextWide},
#endif
};
constexpr framework::Form<TextLoop> kTextInvertedForms[] = {
    {"reference", framework::Tier::Reference, reference::DrawTextInverted},
    {"lanes", framework::Tier::Portable, fast::DrawTextInvertedLanes},
#if HORIZON_FORMS_I386
    {"ink, i486 assembly", framework::Tier::I386, fast::DrawTextInvertedInkI386},
#endif
    {"ink", framework::Tier::I386, fast::DrawTextInvertedInk},
#if HORIZON_FORMS_X86_64
    {"AVX-512", framework::Tier::Wide, fast::DrawTextInvertedWide},
#endif
};
}  // namespace

framework::Forms<TextLoop> TextForms() { return framework::FormsOf(kTextForms); }
framework::Forms<TextLoop> TextInvertedForms() { return framework::FormsOf(kTextInvertedForms); }

void DrawText(const uint8_t* font) {
  framework::ChosenOf<kTextForms>()(font);
}
void DrawTextInverted(const uint8_t* font) {
  framework::ChosenOf<kTextInvertedForms>()(font);
}
void DrawText() { DrawText(data::TitleFont); }
void DrawTextInverted() { DrawTextInverted(data::TitleFont); }

}  // namespace precalc

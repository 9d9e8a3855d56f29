// Text in the title font, drawn straight into FrameBuffer.
//
// Strings hold 'a'..'z' and '{' (a blank) and end with '$'. Glyph n of the
// 488x35 font occupies its columns 18n..18n+17; glyphs advance by 18 pixels,
// with no kerning or line break.
#pragma once
#include <cstdint>

#include "framework/forms.h"

namespace precalc {

inline int32_t TextX = 0;                 // column of the first glyph's left edge
inline int32_t TextY = 0;                 // row of the glyphs' top edge
inline const char* TextString = nullptr;  // the string to draw, ended by '$'

// Paints every ink pixel of TextString at (TextX, TextY) white (0xFFFF).
void DrawText();
// Replaces every pixel under the ink by its 16-bit negation (65536 - value).
void DrawTextInverted();

// The same two with another font of the title font's format (tests, tools).
void DrawText(const uint8_t* font);
void DrawTextInverted(const uint8_t* font);

// The forms of the two (framework/forms.h), for their tests and benchmark.
using TextLoop = void(const uint8_t* font);
framework::Forms<TextLoop> TextForms();
framework::Forms<TextLoop> TextInvertedForms();

namespace reference {
// Pixel by pixel, each ink pixel clipped to the picture.
void DrawText(const uint8_t* font);
void DrawTextInverted(const uint8_t* font);
}  // namespace reference
namespace fast {
// A glyph wholly inside the picture row by row through the ink's mask (vector
// lanes); any other glyph as the reference draws it.
void DrawTextLanes(const uint8_t* font);
void DrawTextInvertedLanes(const uint8_t* font);
// A glyph wholly inside the picture with a store under the ink only, without
// the reference's clipping (no vectors).
void DrawTextInk(const uint8_t* font);
void DrawTextInvertedInk(const uint8_t* font);
#if HORIZON_FORMS_I386
void DrawTextInkI386(const uint8_t* font);  // the same, a glyph row written out in i486 assembly
void DrawTextInvertedInkI386(const uint8_t* font);
#endif
#if HORIZON_FORMS_X86_64
// A glyph wholly inside the picture row by row by masked moves under the ink.
void DrawTextWide(const uint8_t* font);
void DrawTextInvertedWide(const uint8_t* font);
#endif
}  // namespace fast

}  // namespace precalc

#include "precalc/text.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "data/artwork.h"
#include "precalc_fixture.h"
#include "support/forms.h"

namespace precalc {
namespace {

constexpr int kFontWidth = data::kTitleFontWidth;

// A font with a few known ink pixels: glyph 'a' has ink at (0, 0) and
// (16, 34), glyph 'b' a vertical bar in its column 3, rows 5-9; the blank
// glyph '{' is empty, and column 17 of every glyph, too.
std::vector<uint8_t> SmallFont() {
  std::vector<uint8_t> font(kFontWidth * data::kTitleFontHeight, 0);
  font[0] = 1;
  font[kFontWidth * 34 + 16] = 1;
  for (int y = 5; y < 10; ++y) font[kFontWidth * y + 18 + 3] = 1;
  return font;
}

class TextTest : public precalc_test::ArenaTest {
 protected:
  void SetUp() override {
    ArenaTest::SetUp();
    font_ = SmallFont();
  }
  void TearDown() override {
    TextX = 0;
    TextY = 0;
    TextString = nullptr;
    ArenaTest::TearDown();
  }
  void Draw(const char* s, int x, int y, bool inverted = false) {
    TextString = s;
    TextX = x;
    TextY = y;
    if (inverted) DrawTextInverted(font_.data());
    else DrawText(font_.data());
  }
  std::vector<uint16_t> Picture() { return {arena().FrameBuffer, arena().FrameBuffer + 76800}; }
  uint16_t& Pixel(int c, int r) { return arena().FrameBuffer[320 * r + c]; }
  std::vector<uint8_t> font_;
};

TEST_F(TextTest, GlyphsAdvanceBy18AndBlanksDrawNothing) {
  Draw("a{b$", 10, 20);
  std::vector<uint16_t> want(76800, 0);
  want[320 * 20 + 10] = 0xFFFF;              // 'a' at column 10
  want[320 * (20 + 34) + 10 + 16] = 0xFFFF;
  for (int y = 5; y < 10; ++y) want[320 * (20 + y) + 10 + 36 + 3] = 0xFFFF;  // 'b' two glyphs on
  EXPECT_EQ(Picture(), want);
  EXPECT_EQ(TextX, 10);  // the arguments stay as they were
  EXPECT_EQ(TextY, 20);
}

TEST_F(TextTest, EmptyAndBlankStringsChangeNothing) {
  Noise(arena().FrameBuffer, 76800, 31);
  const std::vector<uint16_t> before = Picture();
  for (const char* s : {"$", "{{{{$"}) {
    Draw(s, 0, 0);
    Draw(s, 0, 0, true);
    EXPECT_EQ(Picture(), before) << s;
  }
}

TEST_F(TextTest, InvertedNegatesUnderTheInk) {
  Pixel(50, 60) = 0x0000;
  Pixel(50 + 16, 60 + 34) = 0x0001;
  Draw("a$", 50, 60, true);
  EXPECT_EQ(Pixel(50, 60), 0x0000) << "black stays black";
  EXPECT_EQ(Pixel(66, 94), 0xFFFF);

  Noise(arena().FrameBuffer, 76800, 32);
  const std::vector<uint16_t> before = Picture();
  Draw("ab{ba$", 39, 160, true);
  EXPECT_NE(Picture(), before);
  EXPECT_EQ(Pixel(39 + 18 + 3, 165), static_cast<uint16_t>(0u - before[320 * 165 + 39 + 18 + 3]));
  Draw("ab{ba$", 39, 160, true);
  EXPECT_EQ(Picture(), before) << "inverting twice restores the picture";
}

TEST_F(TextTest, TheProgramFontDrawsItsInkWhite) {
  // Whatever the glyph shapes are: ink becomes white and nothing else changes.
  TextString = "abcdefghijklmnopq{$";
  TextX = 0;
  TextY = 100;
  DrawText();
  for (int y = 0; y < 35; ++y)
    for (int c = 0; c < 320; ++c) {
      const int i = c / 18, x = c % 18;
      const int glyph = i < 17 ? i : 26;  // the 18th character is the blank
      const bool ink = i < 18 && data::TitleFont[kFontWidth * y + 18 * glyph + x] != 0;
      ASSERT_EQ(Pixel(c, 100 + y), ink ? 0xFFFF : 0) << c << "," << y;
    }
}

// Every build over a noisy picture: the program's font and a noisy one,
// strings with blanks and bytes outside the font, glyphs inside the picture
// and reaching out of it on every side.
TEST_F(TextTest, EveryFormDrawsAsTheReference) {
  std::mt19937 rng(33);
  std::vector<uint8_t> noisyFont(font_.size());
  for (auto& v : noisyFont) v = static_cast<uint8_t>(rng() % 2 ? rng() : 0);
  struct Case { const char* s; int x, y; };
  const Case cases[] = {{"quartz{horizon$", 39, 160}, {"mov$", 130, 130}, {"abc$", -20, 10},  {"xyz$", 290, 0},
                        {"a!b~c$", 5, 205},          {"q{q$", 100, -12},  {"zz$", 0, 239}, {"zyx$", -60, -60}};
  for (const uint8_t* font : {data::TitleFont, static_cast<const uint8_t*>(noisyFont.data())})
    for (const Case& c : cases)
      for (const bool inverted : {false, true}) {
        TextString = c.s;
        TextX = c.x;
        TextY = c.y;
        Noise(arena().FrameBuffer, 76800, 34);
        const framework::Forms<TextLoop> forms = inverted ? TextInvertedForms() : TextForms();
        forms.Reference()(font);
        const std::vector<uint16_t> want = Picture();
        formtest::ForEachForm(forms, [&](TextLoop* draw) {
          Noise(arena().FrameBuffer, 76800, 34);
          draw(font);
          ASSERT_EQ(Picture(), want) << c.s << " at " << c.x << "," << c.y << (inverted ? " inverted" : "");
        });
        if (HasFatalFailure()) return;
      }
}

}  // namespace
}  // namespace precalc

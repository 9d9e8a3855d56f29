/*
 * Builds each capital as a function of position that is negative inside the ink, by uniting boxes,
 * rounded boxes and slanted strokes and cutting pieces out of them. A switch on the character
 * picks the construction and pairs the shape with its drawn width. Units are font pixels, with y
 * growing downwards from the cap line at 0 to the foot at 33. MakeTitleFont samples the shapes at
 * pixel centres, while the logos scale, slant and join them into words.
 */
#include "letters.h"

namespace artgen {
namespace {

constexpr float H = kCapHeight;
constexpr float S = 4.0f;     // stem and bar thickness
constexpr float R = 5.0f;     // outer corner radius of bowls
constexpr float Ri = 1.5f;    // inner corner radius
constexpr float M0 = 14.0f;   // middle bar, top
constexpr float M1 = 18.0f;   // middle bar, bottom
constexpr float D = 4.8f;     // horizontal thickness of diagonal strokes
constexpr float Dn = 3.8f;    // the same in the wide letters M and W, to keep them open

// A closed bowl: the outline of a rounded box, S thick.
Shape Frame(float x0, float y0, float x1, float y1, float tl, float tr, float br, float bl) {
  // A square outer corner keeps a square inner one; a rounded corner of whatever radius gets Ri
  // inside.
  auto inner = [](float r) { return r > 0 ? Ri : 0.0f; };
  // Frame(0, 0, 15, 33, ...) leaves a hole from (4, 4) to (11, 29).
  return Subtract(RoundBox(x0, y0, x1, y1, tl, tr, br, bl),
                  RoundBox(x0 + S, y0 + S, x1 - S, y1 - S, inner(tl), inner(tr), inner(br), inner(bl)));
}

}  // namespace

Letter MakeLetter(char c) {
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  float w = 15.0f;
  switch (c) {
    case 'a':
      // The cut runs 8 past the foot, so the legs stay open at the bottom.
      return {Union({Subtract(RoundBox(0, 0, w, H, R, R, 0, 0), RoundBox(S, S, w - S, H + 8, Ri, Ri, 0, 0)),
                     Box(0, M0 + 1, w, M1 + 1)}),
              w};
    case 'b':
      // The upper bowl's bottom bar and the lower bowl's top bar both cover rows 14 to 18, so they
      // merge into one middle bar.
      return {Union({Frame(0, 0, w - 1, M1, 0, R, R - 1, 0), Frame(0, M0, w, H, 0, R, R, 0)}), w};
    case 'c':
      // The gap starts half a pixel inside the right stem and ends beyond its outer edge, so no
      // sliver of the stem is left in rows 10 to 23.
      return {Subtract(Frame(0, 0, w, H, R, R, R, R), Box(w - S - 0.5f, 10, w + 1, H - 10)), w};
    case 'd':
      return {Frame(0, 0, w, H, 0, R + 2, R + 2, 0), w};
    case 'e':
      return {Union({Box(0, 0, S, H), Box(0, 0, w, S), Box(0, M0, w - 2, M1), Box(0, H - S, w, H)}), w};
    case 'f':
      return {Union({Box(0, 0, S, H), Box(0, 0, w, S), Box(0, M0, w - 2, M1)}), w};
    case 'g':
      return {Union({Subtract(Frame(0, 0, w, H, R, R, R, R), Box(w - S - 0.5f, 10, w + 1, 17)),
                     Box(7, 16, w, 20)}),
              w};
    case 'h':
      return {Union({Box(0, 0, S, H), Box(w - S, 0, w, H), Box(0, M0, w, M1)}), w};
    case 'i':
      w = 12;
      return {Union({Box(4, 0, 8, H), Box(0, 0, w, S), Box(0, H - S, w, H)}), w};
    case 'j':
      return {Union({Subtract(Subtract(RoundBox(0, -10, w, H, 0, 0, R, R), RoundBox(S, -11, w - S, H - S, 0, 0, Ri, Ri)),
                              Box(-1, -11, S + 1, 21)),
                     Box(4, 0, w, S)}),
              w};
    case 'k':
      return {Union({Box(0, 0, S, H), Box(0, M0, 7, M1), Slant(0, w - D - 0.5f, w, M1, 4.5f, 4.5f + D + 0.5f),
                     Slant(M0, 4.5f, 4.5f + D + 0.5f, H, w - D - 0.5f, w)}),
              w};
    case 'l':
      return {Union({Box(0, 0, S, H), Box(0, H - S, w, H)}), w};
    case 'm':
      w = 17;
      return {Union({Box(0, 0, S, H), Box(w - S, 0, w, H), Slant(0, 0, Dn, 21, w / 2 - Dn / 2, w / 2 + Dn / 2),
                     Slant(0, w - Dn, w, 21, w / 2 - Dn / 2, w / 2 + Dn / 2)}),
              w};
    case 'n':
      return {Union({Box(0, 0, S, H), Box(w - S, 0, w, H), Slant(0, 0, D + 0.5f, H, w - D - 0.5f, w)}), w};
    case 'o':
      return {Frame(0, 0, w, H, R, R, R, R), w};
    case 'p':
      return {Union({Box(0, 0, S, H), Frame(0, 0, w, M1, 0, R, R, 0)}), w};
    case 'q':
      // The tail reaches y = 34 and x = 16.5, past the foot and the width of 15, so a letter's ink
      // can exceed its stated box.
      return {Union({Frame(0, 0, w, H, R, R, R, R), Slant(21, 6, 10.5f, 34, 12, 16.5f)}), w};
    case 'r':
      return {Union({Box(0, 0, S, H), Frame(0, 0, w, M1, 0, R, R, 0), Slant(M0, 5, 5 + D + 0.5f, H, w - D - 0.5f, w)}), w};
    case 's':
      // Both bowls share the bar in rows 14 to 18; opening the upper one on the right and the
      // lower one on the left makes the S.
      return {Union({Subtract(Frame(0, 0, w, M1, R, R, R, R), Box(w - S - 0.5f, 9, w + 1, M0)),
                     Subtract(Frame(0, M0, w, H, R, R, R, R), Box(-1, M1, S + 0.5f, H - 9))}),
              w};
    case 't':
      // An even width centres the 4 wide stem on whole pixels: (16 - 4) / 2 = 6. At 15 it would
      // start at 5.5.
      w = 16;
      return {Union({Box(0, 0, w, S), Box(6, 0, 10, H)}), w};
    case 'u':
      return {Subtract(RoundBox(0, 0, w, H, 0, 0, R, R), RoundBox(S, -1, w - S, H - S, 0, 0, Ri, Ri)), w};
    case 'v':
      return {Union({Slant(0, 0, D, H, w / 2 - D / 2, w / 2 + D / 2), Slant(0, w - D, w, H, w / 2 - D / 2, w / 2 + D / 2)}), w};
    case 'w':
      w = 17;
      return {Union({Box(0, 0, S, H), Box(w - S, 0, w, H), Slant(12, w / 2 - Dn / 2, w / 2 + Dn / 2, H, 0, Dn),
                     Slant(12, w / 2 - Dn / 2, w / 2 + Dn / 2, H, w - Dn, w)}),
              w};
    case 'x':
      return {Union({Slant(0, 0, D + 0.5f, H, w - D - 0.5f, w), Slant(0, w - D - 0.5f, w, H, 0, D + 0.5f)}), w};
    case 'y':
      w = 16;
      // The stem starts one row above the point where the arms end, so the pieces overlap without
      // a seam.
      return {Union({Slant(0, 0, D, M1, 6, 10), Slant(0, w - D, w, M1, 6, 10), Box(6, M1 - 1, 10, H)}), w};
    case 'z':
      return {Union({Box(0, 0, w, S), Box(0, H - S, w, H), Slant(S - 0.5f, w - D - 0.5f, w, H - S + 0.5f, 0, D + 0.5f)}), w};
    default:
      // A large positive distance everywhere means no ink. Spaces don't come here from the logo
      // code, which advances over them itself.
      return {[](Vec2) { return 1e9f; }, 10.0f};
  }
}

}  // namespace artgen

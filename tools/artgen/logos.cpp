// The two logos, shown over the moving tunnels with black as the transparent
// colour: chrome lettering with a bevel, a dark outline that keeps the
// letters apart from any background, and an extruded shadow.
#include <string>

#include "artwork.h"
#include "letters.h"
#include "render.h"

namespace artgen {
namespace {

// Chrome: sky above the horizon, copper and gold below it. t = 0 at the top of
// the letters, 1 at their foot.
Rgb Chrome(float t) {
  static const GradientStop kChrome[] = {
      {0.00f, Rgb8(40, 56, 150)},   {0.28f, Rgb8(110, 160, 250)}, {0.49f, Rgb8(236, 244, 255)},
      {0.50f, Rgb8(84, 44, 110)},   {0.62f, Rgb8(150, 74, 80)},   {0.82f, Rgb8(236, 170, 90)},
      {1.00f, Rgb8(255, 236, 170)},
  };
  return Gradient(kChrome, t);
}

const Rgb kOutline = Rgb8(14, 10, 44);
const Vec2 kLight{-0.6f, -0.8f};  // towards the light: up and to the left

// A word set in the show's letters, as one shape in picture pixels.
struct Lettering {
  Shape shape;
  float top = 0, bottom = 0;  // rows of the cap line and the foot
};

Lettering SetWord(const std::string& text, Vec2 origin, Vec2 scale, float spacing, float shear) {
  std::vector<Shape> parts;
  float x = origin.x;
  for (char ch : text) {
    if (ch == ' ') {
      x += 9.0f * scale.x;
      continue;
    }
    Letter l = MakeLetter(ch);
    parts.push_back(Place(l.shape, {x, origin.y}, scale, shear));
    x += (l.width + spacing) * scale.x;
  }
  return {Union(std::move(parts)), origin.y, origin.y + kCapHeight * scale.y};
}

float WordWidth(const std::string& text, float spacing) {
  float w = 0;
  for (char ch : text) w += ch == ' ' ? 9.0f : MakeLetter(ch).width + spacing;
  return w - spacing;
}

// Lettering painted in chrome with bevel, outline and extrusion; `back` paints
// what lies behind (or returns transparent).
Sample PaintLettering(const Lettering& word, Vec2 p, float outline, Vec2 extrude, const Sample& back) {
  const float d = word.shape(p);
  if (d < 0) {
    const float t = Clamp01((p.y - word.top) / (word.bottom - word.top));
    Rgb col = Chrome(t);
    // Bevel: the rim of the letter tilts towards its edge.
    const float rim = Clamp01(1.0f + d / 1.8f);
    if (rim > 0) {
      const Vec2 n = EdgeNormal(word.shape, p);
      const float lit = Dot(n, kLight);
      col = lit > 0 ? Mix(col, Rgb{1, 1, 1}, rim * lit * 0.85f) : Mix(col, Rgb8(30, 16, 60), rim * -lit * 0.7f);
    }
    return {col, true};
  }
  if (d < outline) return {kOutline, true};
  // The extrusion: the letters pushed back along `extrude`, shaded by depth.
  for (int k = 1; k <= 4; ++k) {
    const Vec2 q = p - extrude * static_cast<float>(k);
    if (word.shape(q) < outline) {
      const float f = static_cast<float>(k) / 4.0f;
      return {Mix(Rgb8(70, 40, 130), Rgb8(22, 12, 52), f), true};
    }
  }
  return back;
}

}  // namespace

IndexedPicture MakeBanner() {
  const std::string text = "QUARTZ HORIZON";
  const Vec2 scale{1.30f, 1.33f};
  const float spacing = 2.2f, shear = 0.18f;
  const float width = WordWidth(text, spacing) * scale.x;
  const float height = kCapHeight * scale.y;
  const Vec2 origin{(320.0f - width) * 0.5f + 2.0f, (64.0f - height) * 0.5f - 1.5f};
  const Lettering word = SetWord(text, origin, scale, spacing, shear);
  Canvas c(320, 64);
  Paint(c, [&](Vec2 p) { return PaintLettering(word, p, 1.6f, {0.7f, 0.7f}, Sample{{}, false}); });
  return Quantize(c);
}

IndexedPicture MakeEmblem() {
  Canvas c(96, 96);
  const Vec2 centre{48, 48};
  const Shape ring = Subtract(Circle(centre, 44.0f), Circle(centre, 37.0f));
  const float ringMid = 40.5f, ringHalf = 3.5f;
  // A quartz crystal: a hexagonal prism seen from the side, pointed at both ends.
  const float cx = 48, hw = 15, tipTop = 5, tipBot = 91, shTop = 24, shBot = 72, faceL = 41, faceR = 55;
  const Shape crystal = Polygon({{cx, tipTop}, {cx + hw, shTop}, {cx + hw, shBot}, {cx, tipBot}, {cx - hw, shBot}, {cx - hw, shTop}});
  const Vec2 scale{1.05f, 0.95f};
  const float spacing = 3.0f;
  const float width = WordWidth("QH", spacing) * scale.x;
  const Lettering word = SetWord("QH", {48.0f - width * 0.5f, 48.0f - kCapHeight * scale.y * 0.5f}, scale, spacing, 0.0f);

  Paint(c, [&](Vec2 p) {
    Sample back{{}, false};
    // The ring: a gold tube lit from the upper left.
    const float dr = ring(p);
    if (dr < 1.2f) {
      if (dr >= 0) {
        back = {kOutline, true};
      } else {
        const Vec2 r = p - centre;
        const float len = Length(r);
        const float across = Clamp((len - ringMid) / ringHalf, -1.0f, 1.0f);
        const Vec2 radial = r * (1.0f / Max(len, 1e-3f));
        const float nz = Sqrt(Max(0.0f, 1.0f - across * across));
        const float lit = Clamp01(across * Dot(radial, kLight) * 0.9f + nz * 0.45f);
        const float spec = lit * lit * lit * lit;
        back = {Mix(Mix(Rgb8(70, 36, 20), Rgb8(232, 170, 60), lit), Rgb{1, 1, 0.9f}, spec * 0.8f), true};
      }
    }
    // The crystal in front of the ring, each facet its own gradient.
    const float dc = crystal(p);
    if (dc < 1.2f) {
      if (dc >= 0) return Sample{kOutline, true};
      const float v = (p.y - tipTop) / (tipBot - tipTop);
      Rgb col;
      if (p.y < shTop + (Abs(p.x - cx) - hw) * (shTop - tipTop) / hw * -1.0f + 0.0f && p.y < shTop) {
        col = Mix(Rgb8(236, 214, 255), Rgb8(170, 120, 230), v * 2.0f);  // upper facets
      } else if (p.x < faceL) {
        col = Mix(Rgb8(150, 96, 210), Rgb8(60, 26, 110), v);
      } else if (p.x < faceR) {
        col = Mix(Rgb8(210, 180, 250), Rgb8(110, 60, 180), v);
      } else {
        col = Mix(Rgb8(96, 54, 160), Rgb8(40, 16, 80), v);
      }
      if (dc > -1.0f) col = Mix(col, Rgb{1, 1, 1}, 0.5f);
      back = {col, true};
    }
    return PaintLettering(word, p, 1.6f, {0.6f, 0.6f}, back);
  });
  return Quantize(c);
}

}  // namespace artgen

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
      {0.00f, Rgb8(36, 52, 150)},   {0.26f, Rgb8(104, 154, 248)}, {0.50f, Rgb8(238, 246, 255)},
      {0.51f, Rgb8(80, 40, 108)},   {0.63f, Rgb8(156, 76, 84)},   {0.83f, Rgb8(238, 172, 92)},
      {1.00f, Rgb8(255, 238, 176)},
  };
  return Gradient(kChrome, t);
}

const Rgb kOutline = Rgb8(14, 10, 44);
const Rgb kWhite{1, 1, 1};
const Vec2 kLight{-0.6f, -0.8f};  // towards the light: up and to the left

// A word set in the show's letters, as one shape in picture pixels.
struct Lettering {
  Shape shape;
  float top = 0, bottom = 0;  // rows of the cap line and the foot
};

float WordWidth(const std::string& text, float spacing) {
  float w = 0;
  for (char ch : text) w += ch == ' ' ? 9.0f : MakeLetter(ch).width + spacing;
  return w - spacing;
}

// The word centred on `centre`; slanted by `shear` about its middle row.
Lettering SetWord(const std::string& text, Vec2 centre, Vec2 scale, float spacing, float shear) {
  const float height = kCapHeight * scale.y;
  const float top = centre.y - height * 0.5f;
  std::vector<Shape> parts;
  float x = centre.x - WordWidth(text, spacing) * scale.x * 0.5f - shear * height * 0.5f;
  for (char ch : text) {
    if (ch == ' ') {
      x += 9.0f * scale.x;
      continue;
    }
    Letter l = MakeLetter(ch);
    parts.push_back(Place(l.shape, {x, top}, scale, shear));
    x += (l.width + spacing) * scale.x;
  }
  return {Union(std::move(parts)), top, top + height};
}

// The columns of the leftmost and rightmost ink of a shape in rows 0..height.
void InkColumns(const Shape& s, float width, float height, float* left, float* right) {
  *left = 1e9f;
  *right = -1e9f;
  for (float y = 0.125f; y < height; y += 0.25f)
    for (float x = -64.0f; x < width + 64.0f; x += 0.25f)
      if (s({x, y}) < 0) {
        *left = Min(*left, x);
        *right = Max(*right, x);
      }
}

// Chrome lettering with bevel, outline and extrusion at p; `back` is what
// lies behind it there.
Sample PaintLettering(const Lettering& word, Vec2 p, float outline, Vec2 extrude, int depth, const Sample& back) {
  const float d = word.shape(p);
  if (d < 0) {
    const float t = Clamp01((p.y - word.top) / (word.bottom - word.top));
    Rgb col = Chrome(t);
    // Bevel: the rim of the letter tilts towards its edge and catches the light.
    const float rim = Clamp01(1.0f + d / 2.0f);
    if (rim > 0) {
      const float lit = Dot(EdgeNormal(word.shape, p), kLight);
      col = lit > 0 ? Mix(col, kWhite, rim * lit) : Mix(col, Rgb8(28, 14, 60), rim * -lit * 0.8f);
    }
    return {col, true};
  }
  if (d < outline) return {kOutline, true};
  // The extrusion: the outlined letters pushed back along `extrude`, darker with depth.
  for (int k = 1; k <= depth; ++k) {
    if (word.shape(p - extrude * static_cast<float>(k)) < outline) {
      const float f = static_cast<float>(k) / static_cast<float>(depth);
      return {Mix(Rgb8(76, 44, 140), Rgb8(24, 14, 56), f), true};
    }
  }
  return back;
}

// Adds a glint over whatever is painted (it also shows over transparent black).
Sample AddGlint(Sample s, Vec2 p, Vec2 at, float size) {
  const float g = Glint(p, at, size);
  if (g < 0.25f) return s;
  if (!s.opaque) return {Mix(Rgb8(120, 140, 255), kWhite, g), true};
  return {Mix(s.colour, kWhite, g), true};
}

}  // namespace

IndexedPicture MakeBanner() {
  const Vec2 scale{1.30f, 1.42f};
  const float shear = 0.18f, spacing = 2.2f, outline = 1.6f;
  const Vec2 extrude{0.75f, 0.75f};
  const int depth = 4;
  // Centre the slanted word with its outline and extrusion.
  Vec2 centre{160.0f, 31.0f};
  float left = 0, right = 0;
  InkColumns(SetWord("QUARTZ HORIZON", centre, scale, spacing, shear).shape, 320, 64, &left, &right);
  centre.x += 160.0f - (left - outline + right + outline + extrude.x * depth) * 0.5f;
  const Lettering word = SetWord("QUARTZ HORIZON", centre, scale, spacing, shear);
  const float horizon = word.top + 0.5f * (word.bottom - word.top);
  Canvas c(320, 64);
  Paint(c, [&](Vec2 p) {
    // The horizon: a thin line of light behind the letters, brightest in the middle.
    Sample back{{}, false};
    const float dy = Abs(p.y - horizon);
    if (dy < 1.0f && p.x > 2.0f && p.x < 318.0f) {
      const float fade = 1.0f - Abs(p.x - 160.0f) / 160.0f;
      back = {Mix(Rgb8(70, 40, 150), Rgb8(220, 236, 255), fade * fade), true};
    }
    Sample s = PaintLettering(word, p, outline, extrude, depth, back);
    s = AddGlint(s, p, {40.0f, word.top + 3.0f}, 9.0f);
    s = AddGlint(s, p, {236.0f, word.bottom - 4.0f}, 7.0f);
    return s;
  });
  return Quantize(c);
}

IndexedPicture MakeEmblem() {
  const Vec2 centre{48, 48};
  const float ringIn = 36.0f, ringOut = 44.0f;
  const Shape ring = Subtract(Circle(centre, ringOut), Circle(centre, ringIn));

  // A quartz crystal standing upright: a hexagonal prism seen from the side
  // (three faces) with a pointed end of three facets above and below.
  const float cx = 48, xl = 31, xcl = 41, xcr = 55, xr = 65;
  const float apex = 4, shoulderOut = 27, shoulderIn = 21;
  const float foot = 92, footOut = 69, footIn = 75;
  const Vec2 A{cx, apex}, B{cx, foot};
  const Vec2 L0{xl, shoulderOut}, CL0{xcl, shoulderIn}, CR0{xcr, shoulderIn}, R0{xr, shoulderOut};
  const Vec2 L1{xl, footOut}, CL1{xcl, footIn}, CR1{xcr, footIn}, R1{xr, footOut};
  const Shape crystal = Polygon({A, R0, R1, B, L1, L0});
  struct Facet {
    Shape shape;
    Rgb top, bottom;
  };
  const Facet facets[] = {
      {Polygon({A, CL0, L0}), Rgb8(250, 240, 255), Rgb8(196, 160, 240)},          // upper left, in the light
      {Polygon({A, CR0, CL0}), Rgb8(236, 220, 255), Rgb8(180, 140, 236)},         // upper middle
      {Polygon({A, R0, CR0}), Rgb8(170, 120, 226), Rgb8(122, 70, 196)},           // upper right
      {Polygon({L0, CL0, CL1, L1}), Rgb8(168, 112, 228), Rgb8(78, 34, 142)},      // left face
      {Box(xcl, shoulderIn, xcr, footIn), Rgb8(214, 186, 252), Rgb8(112, 62, 190)},  // front face
      {Polygon({CR0, R0, R1, CR1}), Rgb8(104, 58, 176), Rgb8(44, 18, 96)},        // right face
      {Polygon({L1, CL1, B}), Rgb8(96, 50, 170), Rgb8(60, 24, 120)},              // lower left
      {Polygon({CL1, CR1, B}), Rgb8(130, 80, 204), Rgb8(70, 30, 140)},            // lower middle
      {Polygon({CR1, R1, B}), Rgb8(52, 22, 110), Rgb8(36, 14, 80)},               // lower right
  };
  const Lettering word = SetWord("QH", centre + Vec2{0.0f, 0.5f}, {1.05f, 0.92f}, 3.0f, 0.0f);

  Canvas c(96, 96);
  Paint(c, [&](Vec2 p) {
    Sample s{{}, false};
    // The ring: a gold tube lit from the upper left.
    const float dr = ring(p);
    if (dr < 1.2f) {
      if (dr >= 0) {
        s = {kOutline, true};
      } else {
        const Vec2 r = p - centre;
        const float len = Length(r);
        const float across = Clamp((len - (ringIn + ringOut) * 0.5f) / ((ringOut - ringIn) * 0.5f), -1.0f, 1.0f);
        const Vec2 radial = r * (1.0f / Max(len, 1e-3f));
        const float nz = Sqrt(Max(0.0f, 1.0f - across * across));
        // The tube's normal is (radial * across, nz); light from the upper left, in front.
        const float lx = -0.50f, ly = -0.62f, lz = 0.60f;
        const float nl = radial.x * across * lx + radial.y * across * ly + nz * lz;
        const float diffuse = Clamp01(nl);
        // Blinn highlight: half-way vector between the light and the viewer (0, 0, 1).
        const float hx = lx / 1.79f, hy = ly / 1.79f, hz = (lz + 1.0f) / 1.79f;
        float specular = Clamp01(radial.x * across * hx + radial.y * across * hy + nz * hz);
        for (int k = 0; k < 5; ++k) specular *= specular;  // power 32
        s = {Mix(Mix(Rgb8(70, 28, 16), Rgb8(240, 178, 60), diffuse), Rgb8(255, 252, 224), specular), true};
      }
    }
    // The crystal in front of the ring.
    const float dc = crystal(p);
    if (dc < 1.2f) {
      if (dc >= 0) {
        s = {kOutline, true};
      } else {
        Rgb col = kOutline;
        float edge = 1e9f;
        for (const Facet& f : facets) {
          const float df = f.shape(p);
          if (df < 0) {
            const float v = Clamp01((p.y - apex) / (foot - apex));
            col = Mix(f.top, f.bottom, v);
          }
          edge = Min(edge, Abs(df));
        }
        // A glassy gleam across the front, and light along the facet edges.
        const float gleam = Abs(Fract((p.x + p.y) / 22.0f) - 0.5f);
        if (p.x > xcl && p.x < xcr) col = Mix(col, kWhite, 0.35f * (1.0f - Smoothstep(0.03f, 0.09f, gleam)));
        col = Mix(col, Rgb8(246, 236, 255), 0.55f * (1.0f - Smoothstep(0.2f, 0.7f, edge)));
        s = {col, true};
      }
    }
    s = PaintLettering(word, p, 1.5f, {0.7f, 0.7f}, 3, s);
    s = AddGlint(s, p, {22.0f, 20.0f}, 8.0f);
    s = AddGlint(s, p, A + Vec2{0.0f, 4.0f}, 6.0f);
    return s;
  });
  return Quantize(c);
}

}  // namespace artgen

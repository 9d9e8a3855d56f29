// The two tiling pictures. The program doubles them twice (64 -> 256 texels)
// and the tunnels magnify them again, so they are painted from smooth,
// periodic noise with nothing finer than about four pixels.
#include "artwork.h"
#include "noise.h"

namespace artgen {
namespace {

Vec2 TileUV(int x, int y) { return {(static_cast<float>(x) + 0.5f) / 64.0f, (static_cast<float>(y) + 0.5f) / 64.0f}; }

// The program's first blur of a texture sees black beyond the doubled
// picture, which darkens the texture's outer texels and leaves a seam where
// the tunnels wrap it. Brightening the outermost picture pixels (and easing
// the next ones) cancels most of it for the sharp and the soft textures alike.
float EdgeGain(int i) {
  if (i == 0 || i == 63) return 1.40f;
  if (i == 1 || i == 62) return 0.88f;
  return 1.0f;
}
void CompensateEdges(Canvas& c) {
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) c.At(x, y) = Clamp01(c.At(x, y) * (EdgeGain(x) * EdgeGain(y)));
}

// A doubly warped noise field: swirls that still repeat over the tile.
float Swirl(Vec2 t, int period, float warp, uint32_t seed) {
  const Vec2 q{Fbm(t.x, t.y, 2, 3, 0.5f, seed + 1), Fbm(t.x, t.y, 2, 3, 0.5f, seed + 2)};
  const Vec2 r{Fbm(t.x + warp * q.x, t.y + warp * q.y, 2, 3, 0.5f, seed + 3),
               Fbm(t.x + warp * q.x, t.y + warp * q.y, 2, 3, 0.5f, seed + 4)};
  return Fbm(t.x + warp * r.x, t.y + warp * r.y, period, 4, 0.5f, seed + 5);
}

}  // namespace

IndexedPicture MakeNebula() {
  // Deep violet space, purple gas, lilac and white where it is thickest.
  static const GradientStop kGas[] = {
      {0.00f, Rgb8(14, 4, 34)},     {0.22f, Rgb8(32, 10, 70)},   {0.42f, Rgb8(76, 26, 128)},
      {0.60f, Rgb8(136, 58, 182)},  {0.76f, Rgb8(196, 130, 228)}, {0.89f, Rgb8(236, 212, 252)},
      {1.00f, Rgb8(255, 255, 255)},
  };
  Canvas c(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const Vec2 t = TileUV(x, y);
      const float gas = Swirl(t, 2, 0.30f, 10);
      const float wisps = Fbm(t.x, t.y, 4, 2, 0.5f, 40);
      float d = Smoothstep(-0.50f, 0.55f, gas + 0.18f * wisps);
      d = d * d * (1.3f - 0.3f * d);  // a little more dark space between the clouds
      Rgb col = Gradient(kGas, d);
      // A slow drift of hue between blue-violet and magenta.
      const float hue = Fbm(t.x, t.y, 1, 2, 0.5f, 67);
      col.r *= 1.0f + 0.20f * hue;
      col.b *= 1.0f - 0.08f * hue;
      c.At(x, y) = col;
    }
  CompensateEdges(c);
  return Quantize(c);
}

IndexedPicture MakeMarble() {
  // One turn of colour: green, yellow-green, gold, purple, violet, back to green.
  static const GradientStop kBands[] = {
      {0.00f, Rgb8(14, 58, 38)},   {0.16f, Rgb8(26, 112, 58)},  {0.27f, Rgb8(60, 150, 70)},
      {0.33f, Rgb8(196, 160, 50)}, {0.38f, Rgb8(240, 204, 96)}, {0.44f, Rgb8(176, 110, 40)},
      {0.52f, Rgb8(110, 46, 104)}, {0.65f, Rgb8(140, 62, 180)}, {0.78f, Rgb8(70, 24, 108)},
      {0.90f, Rgb8(22, 40, 58)},   {1.00f, Rgb8(14, 58, 38)},
  };
  Canvas c(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const Vec2 t = TileUV(x, y);
      const float f = Swirl(t, 2, 0.40f, 100);
      Rgb col = Gradient(kBands, Fract(1.7f * f + 0.5f));
      // Thin gold veins along the zero lines of a second field.
      const float vein = Fbm(t.x, t.y, 2, 2, 0.5f, 170) + 0.3f * f;
      const float v = 1.0f - Smoothstep(0.01f, 0.06f, Abs(vein));
      col = Mix(col, Rgb8(255, 216, 104), 0.75f * v);
      const float shade = 1.0f + 0.12f * Fbm(t.x, t.y, 2, 2, 0.5f, 151);
      c.At(x, y) = col * shade;
    }
  CompensateEdges(c);
  return Quantize(c);
}

}  // namespace artgen

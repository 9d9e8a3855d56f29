/*
 * Averages a painter's point samples into canvas pixels, stored row by row. The other two
 * functions keep no state and work on one point, so a painter can call them for each sample.
 */
#include "render.h"

namespace artgen {

void Paint(Canvas& canvas, const std::function<Sample(Vec2)>& painter) {
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      Rgb sum{};
      int opaque = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
          // Samples sit at the centres of a 4x4 grid, at 0.125, 0.375, 0.625 and 0.875 within the
          // pixel.
          const Sample s = painter({static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) * 0.25f,
                                    static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) * 0.25f});
          if (!s.opaque) continue;
          sum = sum + s.colour;
          ++opaque;
        }
      const size_t i = static_cast<size_t>(y * canvas.width + x);
      canvas.opaque[i] = opaque >= 8;
      // Dividing by the opaque count, not 16, keeps transparent samples from darkening edges.
      canvas.pixels[i] = opaque ? sum * (1.0f / static_cast<float>(opaque)) : Rgb{};
    }
  }
}

Vec2 EdgeNormal(const Shape& s, Vec2 p) {
  const float e = 0.35f;
  Vec2 g{s({p.x + e, p.y}) - s({p.x - e, p.y}), s({p.x, p.y + e}) - s({p.x, p.y - e})};
  const float len = Length(g);
  // Where the differences cancel, as at a circle's centre, there is no direction to scale, so up
  // is returned.
  return len > 1e-6f ? g * (1.0f / len) : Vec2{0, -1};
}

float Glint(Vec2 p, Vec2 c, float size) {
  const Vec2 d = p - c;
  const float ax = Abs(d.x), ay = Abs(d.y);
  const float core = Exp(-(d.x * d.x + d.y * d.y) / (0.18f * size * size));
  const float rayH = Exp(-ay * ay / 0.35f) * Clamp01(1.0f - ax / size);
  const float rayV = Exp(-ax * ax / 0.35f) * Clamp01(1.0f - ay / size);
  return Clamp01(core + rayH + rayV);
}

}  // namespace artgen

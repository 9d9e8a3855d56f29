/*
 * Makes tileable gradient noise and sums it in octaves. Fbm and Turbulence scale a tile position
 * to lattice units and call PeriodicNoise, which blends four corner contributions. Corner wraps
 * the lattice coordinates before hashing them, so opposite edges of a tile get the same gradients.
 */
#include "noise.h"

#include "rng.h"

namespace artgen {
namespace {

// Sixteen unit gradients at even angles.
struct GradientTable {
  Vec2 g[16];
  GradientTable() {
    for (int i = 0; i < 16; ++i) {
      // The half step keeps the gradients off the axes; the first lies at 11.25 degrees.
      const float a = kTwoPi * (static_cast<float>(i) + 0.5f) / 16.0f;
      g[i] = {Cos(a), Sin(a)};
    }
  }
};
const GradientTable& Gradients() {
  static const GradientTable table;
  return table;
}

// Slope and curvature are zero at 0 and 1, so cell borders show no creases.
float Fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

// The % operator keeps the sign of i, hence the correction: Wrap(-1, 4) gives 3. The period must
// be positive.
int Wrap(int i, int period) {
  const int m = i % period;
  return m < 0 ? m + period : m;
}

float Corner(int ix, int iy, int period, uint32_t seed, float dx, float dy) {
  const uint32_t h = Hash3(static_cast<uint32_t>(Wrap(ix, period)),
                           static_cast<uint32_t>(Wrap(iy, period)), seed);
  const Vec2 g = Gradients().g[h & 15];
  return g.x * dx + g.y * dy;
}

}  // namespace

float PeriodicNoise(float x, float y, int period, uint32_t seed) {
  const float fx = Floor(x), fy = Floor(y);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  const float dx = x - fx, dy = y - fy;
  const float n00 = Corner(ix, iy, period, seed, dx, dy);
  const float n10 = Corner(ix + 1, iy, period, seed, dx - 1, dy);
  const float n01 = Corner(ix, iy + 1, period, seed, dx, dy - 1);
  const float n11 = Corner(ix + 1, iy + 1, period, seed, dx - 1, dy - 1);
  const float u = Fade(dx), v = Fade(dy);
  // Unit gradients in 2D peak near 0.707, which 1.41 stretches to about 1.
  return 1.41f * Mix(Mix(n00, n10, u), Mix(n01, n11, u), v);
}

float Fbm(float u, float v, int basePeriod, int octaves, float gain, uint32_t seed) {
  float sum = 0, amp = 1, norm = 0;
  int period = basePeriod;
  for (int o = 0; o < octaves; ++o) {
    const float p = static_cast<float>(period);
    sum += amp * PeriodicNoise(u * p, v * p, period, seed + 7919U * static_cast<uint32_t>(o));
    norm += amp;
    amp *= gain;
    // Doubling keeps a whole number of cells per tile, so finer octaves repeat too.
    period *= 2;
  }
  // With gain 0.5 and three octaves norm is 1.75. At least one octave is needed, or this divides
  // zero by zero.
  return sum / norm;
}

float Turbulence(float u, float v, int basePeriod, int octaves, float gain, uint32_t seed) {
  float sum = 0, amp = 1, norm = 0;
  int period = basePeriod;
  for (int o = 0; o < octaves; ++o) {
    const float p = static_cast<float>(period);
    // Taking the absolute value folds the noise at its zero crossings, which leaves creases there.
    sum += amp * Abs(PeriodicNoise(u * p, v * p, period, seed + 104729U * static_cast<uint32_t>(o)));
    norm += amp;
    amp *= gain;
    period *= 2;
  }
  return sum / norm;
}

}  // namespace artgen

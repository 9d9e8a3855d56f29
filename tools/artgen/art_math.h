// Small deterministic maths for the artwork generator: the pictures must come
// out byte-identical on every machine, so nothing here calls the C library's
// transcendental functions (whose last bits differ between versions).
#pragma once
#include <cstdint>

namespace artgen {

inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kTwoPi = 6.28318530717959f;

inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
inline float Mix(float a, float b, float t) { return a + (b - a) * t; }
inline float Min(float a, float b) { return a < b ? a : b; }
inline float Max(float a, float b) { return a > b ? a : b; }
inline float Abs(float v) { return v < 0 ? -v : v; }
inline float Floor(float v) {
  const float t = static_cast<float>(static_cast<int64_t>(v));
  return t > v ? t - 1.0f : t;
}
inline float Fract(float v) { return v - Floor(v); }
inline float Smoothstep(float e0, float e1, float x) {
  const float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3.0f - 2.0f * t);
}

// Sine by range reduction to [-pi/2, pi/2] and a Taylor polynomial (error < 1e-6).
float Sin(float x);
inline float Cos(float x) { return Sin(x + kPi * 0.5f); }
// e^x by splitting off powers of two (relative error < 1e-6 for |x| < 80).
float Exp(float x);
float Sqrt(float x);  // IEEE square root: correctly rounded, so deterministic

struct Vec2 {
  float x = 0, y = 0;
};
inline Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
inline Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
inline float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
inline float Length(Vec2 a) { return Sqrt(Dot(a, a)); }

// A colour with components 0..1 (display values, as the VGA DAC takes them).
struct Rgb {
  float r = 0, g = 0, b = 0;
};
inline Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Rgb operator*(Rgb a, float s) { return {a.r * s, a.g * s, a.b * s}; }
inline Rgb Mix(Rgb a, Rgb b, float t) { return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t)}; }
inline Rgb Clamp01(Rgb c) { return {Clamp01(c.r), Clamp01(c.g), Clamp01(c.b)}; }
// From 0-255 values, for writing colours down the way one picks them.
inline Rgb Rgb8(int r, int g, int b) {
  return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f};
}

// A gradient of colour stops at increasing positions 0..1.
struct GradientStop {
  float at;
  Rgb colour;
};
template <int N>
Rgb Gradient(const GradientStop (&stops)[N], float t) {
  if (t <= stops[0].at) return stops[0].colour;
  for (int i = 1; i < N; ++i) {
    if (t <= stops[i].at) {
      const float f = (t - stops[i - 1].at) / (stops[i].at - stops[i - 1].at);
      return Mix(stops[i - 1].colour, stops[i].colour, f);
    }
  }
  return stops[N - 1].colour;
}

}  // namespace artgen

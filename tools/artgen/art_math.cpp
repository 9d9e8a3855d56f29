#include "art_math.h"

#include <cmath>

namespace artgen {

float Sin(float x) {
  // Reduce in double so that large arguments keep their phase.
  double d = x;
  const double turns = std::floor(d / 6.283185307179586 + 0.5);
  d -= turns * 6.283185307179586;               // -pi .. pi
  if (d > 1.5707963267948966) d = 3.141592653589793 - d;
  if (d < -1.5707963267948966) d = -3.141592653589793 - d;
  const double d2 = d * d;
  // Taylor series to the x^13 term.
  double t = 1.0 - d2 / 156.0;
  t = 1.0 - d2 / 110.0 * t;
  t = 1.0 - d2 / 72.0 * t;
  t = 1.0 - d2 / 42.0 * t;
  t = 1.0 - d2 / 20.0 * t;
  t = 1.0 - d2 / 6.0 * t;
  return static_cast<float>(d * t);
}

float Exp(float x) {
  if (x < -80.0f) return 0.0f;
  const double k = std::floor(static_cast<double>(x) / 0.6931471805599453 + 0.5);
  const double r = static_cast<double>(x) - k * 0.6931471805599453;  // |r| <= ln2/2
  double t = 1.0;
  for (int n = 12; n >= 1; --n) t = 1.0 + r * t / n;
  return static_cast<float>(std::ldexp(t, static_cast<int>(k)));
}

float Sqrt(float x) { return x <= 0.0f ? 0.0f : std::sqrt(x); }

}  // namespace artgen

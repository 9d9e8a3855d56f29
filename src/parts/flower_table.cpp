#include "parts/flower_table.h"

#include "framework/work_arena.h"
#include "math/hmath.h"

namespace parts {
namespace {

// The two scale factors are stored in single precision; everything else is
// carried in double.
constexpr float kAngleScale = static_cast<float>(128.0 / 3.14159265358979323846);  // radians -> angle byte
constexpr float kAngleStep = static_cast<float>(3.14159265358979323846 / 128.0);   // angle byte -> radians

// 2500 + 1000 * sin(4a * pi/128): the lobed radius of angle a (-128..128).
double LobeRadius(int a) {
  return 2500.0 + 1000.0 * hmath::Sin(static_cast<double>(4 * a) * static_cast<double>(kAngleStep));
}

uint32_t Pack(int a, int d) {
  const uint32_t angle = static_cast<uint32_t>(a) & 0xFF;  // a mod 256
  const uint32_t depth = static_cast<uint32_t>(d) & 0xFF;  // d mod 256
  return 2 * (angle + 256 * depth);
}

}  // namespace

uint32_t FlowerEntry(int x, int y) {
  if (x == 0 && y == 0) return 0;  // the centre has no angle and no depth
  // x * x + y * y stays below 2^24, so it is exact as a single.
  const float r = hmath::Sqrt(static_cast<float>(x * x + y * y));
  // atan2(x, y): measured from +y towards +x, in (-pi, pi].
  const double alpha = hmath::Atan2(static_cast<double>(x), static_cast<double>(y));
  const int a = hmath::RoundEven(alpha * static_cast<double>(kAngleScale));
  const int d = hmath::RoundEven(LobeRadius(a) / static_cast<double>(r));
  return Pack(a, d);
}

namespace reference {

void BuildFlowerTable(uint32_t* table) {
  for (int j = 0; j < kFlowerRows; ++j)
    for (int i = 0; i < kFlowerColumns; ++i)
      table[kFlowerColumns * j + i] = FlowerEntry(i - kFlowerCentreColumn, j - kFlowerCentreRow);
}

}  // namespace reference

namespace fast {
namespace {

// atan(z) for 0 <= z <= 1, error below 2e-8 (Abramowitz and Stegun 4.4.49).
inline double AtanUnit(double z) {
  const double z2 = z * z;
  double p = -0.0040540580;
  p = p * z2 + 0.0218612288;
  p = p * z2 - 0.0559098861;
  p = p * z2 + 0.0964200441;
  p = p * z2 - 0.1390853351;
  p = p * z2 + 0.1994653599;
  p = p * z2 - 0.3332985605;
  p = p * z2 + 0.9999993329;
  return p * z;
}

// The angle in angle-byte units is off by less than 1e-6 (2e-8 rad times the
// scale, plus rounding); within this distance of a half the exact entry decides.
constexpr double kAngleMargin = 1e-5;
// The depth quotient in double precision is off by less than 1e-11.
constexpr double kDepthMargin = 1e-9;

// Rounds to nearest with ties to even for |v| < 2^51, in the round-to-nearest
// mode the program runs in, without a call into the maths library.
inline double RoundEven(double v) {
  constexpr double kShift = 6755399441055744.0;  // 1.5 * 2^52
  return (v + kShift) - kShift;
}

// Whether v lies within margin of a half-integer, given r = RoundEven(v).
inline bool NearHalf(double v, double r, double margin) { return hmath::Fabs(v - r) > 0.5 - margin; }

}  // namespace

void BuildFlowerTable(uint32_t* table) {
  constexpr double kHalfPi = 1.57079632679489661923;
  constexpr double kPi = 3.14159265358979323846;
  double lobe[257];  // LobeRadius(a) for a = -128..128
  for (int a = -128; a <= 128; ++a) lobe[a + 128] = LobeRadius(a);
  const double scale = static_cast<double>(kAngleScale);

  double angle[kFlowerColumns];  // in angle-byte units
  float radius[kFlowerColumns];
  for (int j = 0; j < kFlowerRows; ++j) {
    const int y = j - kFlowerCentreRow;
    const double ay = hmath::Fabs(static_cast<double>(y));
    for (int i = 0; i < kFlowerColumns; ++i) {
      const int x = i - kFlowerCentreColumn;
      const double ax = hmath::Fabs(static_cast<double>(x));
      const double lo = ax < ay ? ax : ay;
      const double hi = ax < ay ? ay : ax;
      const double z = hi > 0 ? lo / hi : 0.0;
      double theta = AtanUnit(z);
      theta = ax <= ay ? theta : kHalfPi - theta;  // from the +y axis, first quadrant
      theta = y < 0 ? kPi - theta : theta;
      theta = x < 0 ? -theta : theta;
      angle[i] = theta * scale;
      // sqrt of an integer below 2^24, rounded to single: the same value the
      // double square root gives when stored as single.
      radius[i] = hmath::Sqrt(static_cast<float>(x * x + y * y));
    }
    uint32_t* row = table + kFlowerColumns * j;
    for (int i = 0; i < kFlowerColumns; ++i) {
      const double t = angle[i];
      const double ta = RoundEven(t);
      const int a = static_cast<int>(ta);
      const double q = lobe[a + 128] / static_cast<double>(radius[i]);
      const double qd = RoundEven(q);
      if (NearHalf(t, ta, kAngleMargin) || NearHalf(q, qd, kDepthMargin) || radius[i] == 0.0f) {
        row[i] = FlowerEntry(i - kFlowerCentreColumn, y);
        continue;
      }
      row[i] = Pack(a, static_cast<int>(qd));
    }
  }
}

}  // namespace fast

namespace {
constexpr framework::Form<FlowerTableLoop> kFlowerTableForms[] = {
    {"reference", framework::Tier::Reference, reference::BuildFlowerTable},
    {"polynomial", framework::Tier::Portable, fast::BuildFlowerTable},
};
}  // namespace

framework::Forms<FlowerTableLoop> FlowerTableForms() { return framework::FormsOf(kFlowerTableForms); }

void BuildFlowerTable() {
  framework::ChosenOf<kFlowerTableForms>()(framework::gArena.FlowerTable);
}

}  // namespace parts

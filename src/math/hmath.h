// The program's own maths: the same bits on every compiler, C library and FPU
// that does IEEE double arithmetic (SSE2, WebAssembly, or an x87 set to 53-bit
// precision). The precalculated tables and every angle a frame takes come from
// these functions alone, never from the host's libm.
//
// Sin, Cos, Atan2 and Floor are fdlibm's routines, as newlib carries them
// (fdlibm.cpp says where they come from and under which licence). Sqrt is the
// FPU's own square root, correctly rounded by IEEE 754 like + - * /. The
// rounding helpers are exact and need no library at all.
#pragma once
#include <cstdint>

// Without this the compiler guards the square root instruction with a call to
// the library's sqrt (for errno), which the freestanding core does not have.
#if defined(__GNUC__) && !defined(__NO_MATH_ERRNO__)
#error "compile the core with -fno-math-errno"
#endif

namespace hmath {

inline constexpr double kPi = 3.14159265358979323846;

// sin and cos of x in radians, for any finite x (the argument is reduced
// with 2/pi to 1584 bits, so large step counts keep their accuracy); below
// one unit in the last place.
double Sin(double x);
double Cos(double x);
// The angle of the point (x, y) from the +x axis, in [-pi, pi]; atan2(0, 0)
// is 0.
double Atan2(double y, double x);
// The largest integer not above x.
double Floor(double x);

inline int32_t Abs(int32_t v) { return v < 0 ? -v : v; }

inline double Fabs(double x) {
  return __builtin_bit_cast(double, __builtin_bit_cast(uint64_t, x) & ~(uint64_t{1} << 63));
}

// Correctly rounded in double. The float form is correctly rounded too: an
// x87 at 53 bits rounds twice, which for a square root never changes the
// single result (53 >= 2 * 24 + 2).
inline double Sqrt(double x) { return __builtin_sqrt(x); }
inline float Sqrt(float x) { return __builtin_sqrtf(x); }

// The nearest integer to x, halves to even, for |x| < 2^31 - 1. The fraction
// x - trunc(x) is exact, so the result does not depend on the FPU's rounding
// mode or precision. Branch-free: it runs once per pixel in some tables.
inline int32_t RoundEven(double x) {
  const int32_t t = static_cast<int32_t>(x);
  const double f = x - static_cast<double>(t);
  const int32_t odd = t & 1;
  const int32_t up = static_cast<int32_t>(f > 0.5) | (static_cast<int32_t>(f == 0.5) & odd);
  const int32_t down = static_cast<int32_t>(f < -0.5) | (static_cast<int32_t>(f == -0.5) & odd);
  return t + up - down;
}

}  // namespace hmath

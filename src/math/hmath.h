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
// Both at once, bit for bit as Sin and Cos, for the price of one reduction.
void SinCos(double x, double& s, double& c);
// The angle of the point (x, y) from the +x axis, in [-pi, pi]; atan2(0, 0)
// is 0.
double Atan2(double y, double x);
// The largest integer not above x.
double Floor(double x);

inline int32_t Abs(int32_t v) { return v < 0 ? -v : v; }

// Always the sign-clearing instruction (andpd, fabs, f64.abs), never a call.
inline double Fabs(double x) { return __builtin_fabs(x); }

// Correctly rounded in double. The float form is correctly rounded too: an
// x87 at 53 bits rounds twice, which for a square root never changes the
// single result (53 >= 2 * 24 + 2). On the x87 a float kept in a register is
// not rounded to single at all (GCC before 13 has no standard excess
// precision for C++), so the result goes through memory there.
inline double Sqrt(double x) { return __builtin_sqrt(x); }
inline float Sqrt(float x) {
  float r = __builtin_sqrtf(x);
#if defined(__i386__) && !defined(__SSE_MATH__)
  asm("" : "+m"(r));
#endif
  return r;
}

// The nearest integer to x, halves to even, for |x| < 2^31. Adding and
// taking away 1.5 * 2^52 leaves no fraction bits, so the sum rounds x to an
// integer as IEEE double arithmetic rounds (to nearest, ties to even: the
// program never changes the mode); the conversion is then exact.
inline int32_t RoundEven(double x) {
  constexpr double kShift = 0x1.8p52;
  return static_cast<int32_t>((x + kShift) - kShift);
}

}  // namespace hmath

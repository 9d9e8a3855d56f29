// 32-bit two's-complement arithmetic for the 3D code, which relies on
// wrap-around: every sum, product and left shift is taken modulo 2^32.
// Right shifts of signed values are arithmetic (toward minus infinity).
#pragma once
#include <cstdint>

#include "math/hmath.h"

namespace engine3d {

constexpr int32_t WrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t WrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
constexpr int32_t WrapMul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
constexpr int32_t WrapNeg(int32_t a) { return static_cast<int32_t>(0u - static_cast<uint32_t>(a)); }
constexpr int32_t WrapShl(int32_t a, int n) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) << n);
}
// Truncating division; b != 0. The one quotient that does not fit,
// INT32_MIN / -1, wraps to INT32_MIN.
constexpr int32_t WrapDiv(int32_t a, int32_t b) { return b == -1 ? WrapNeg(a) : a / b; }

// Nearest integer, ties to even.
using hmath::RoundEven;

}  // namespace engine3d

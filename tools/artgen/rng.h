// The generator's own random numbers: a fixed algorithm, so that the pictures
// do not change with the standard library.
#pragma once
#include <cstdint>

namespace artgen {

// Mixes a 32-bit value into a well-spread 32-bit hash (lowbias32 finaliser).
inline uint32_t Hash32(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}
inline uint32_t Hash3(uint32_t a, uint32_t b, uint32_t c) {
  return Hash32(a ^ Hash32(b ^ Hash32(c + 0x9e3779b9U)));
}

// xorshift32 sequence.
class Rng {
 public:
  explicit Rng(uint32_t seed) : state_(seed ? seed : 0x12345678U) {}
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  // 0 <= result < 1, 24 bits of resolution.
  float Unit() { return static_cast<float>(Next() >> 8) * (1.0f / 16777216.0f); }
  float Range(float lo, float hi) { return lo + (hi - lo) * Unit(); }

 private:
  uint32_t state_;
};

}  // namespace artgen

// FNV-1a digests that the native test and an i486 build (x87 at 53-bit
// precision) must agree on: MathDigest over the bits of every value the
// program's maths gives for the arguments its tables and frames use (the
// angles of the tunnel and flower maps, the sines of the lobes, the torus and
// the camera path, the relief curve, and the sway, light and rotation angles
// over millions of steps); TableDigest over the tunnel and disc maps of both
// sizes, the sine table and the flower table, fast and reference loops, as the
// table code itself builds them.
#pragma once
#include <cstdint>

#include "math/hmath.h"
#include "parts/flower_table.h"
#include "precalc/polar_maps.h"

namespace x87check {

class Digest {
 public:
  void Add(double d) {
    const uint64_t u = __builtin_bit_cast(uint64_t, d);
    for (int i = 0; i < 8; ++i) h_ = (h_ ^ ((u >> (8 * i)) & 0xFF)) * 1099511628211ull;
  }
  void Add(int32_t v) { Add(static_cast<double>(v)); }
  void Add(const void* bytes, uint32_t size) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (uint32_t i = 0; i < size; ++i) h_ = (h_ ^ p[i]) * 1099511628211ull;
  }
  uint64_t Value() const { return h_; }

 private:
  uint64_t h_ = 1469598103934665603ull;
};

inline uint64_t MathDigest() {
  Digest d;
  const float angleScale = static_cast<float>(128.0 / hmath::kPi);
  const float angleStep = static_cast<float>(hmath::kPi / 128.0);
  const double pi32 = static_cast<double>(static_cast<float>(hmath::kPi));
  for (int y = -240; y <= 240; ++y) {
    for (int x = -320; x <= 320; ++x) {
      const double polar = hmath::Atan2(y, x) * 128.0 / pi32;
      d.Add(polar);
      d.Add(hmath::RoundEven(polar));
      d.Add(polar - hmath::Floor(polar));
      const double flower = hmath::Atan2(x, y) * static_cast<double>(angleScale);
      d.Add(hmath::RoundEven(flower));
      const double n = static_cast<double>(x * x + y * y);
      d.Add(hmath::Sqrt(n));
      d.Add(static_cast<double>(hmath::Sqrt(static_cast<float>(n))));
    }
  }
  for (int a = -128; a <= 128; ++a) d.Add(2500.0 + 1000.0 * hmath::Sin(static_cast<double>(4 * a) * static_cast<double>(angleStep)));
  for (int i = 0; i < 256; ++i) d.Add(63.0 * hmath::Sin(i * hmath::kPi / 128.0));
  for (int k = 0; k <= 320; ++k) d.Add(hmath::Sin(k / 13.0));
  for (int i = 0; i < 32; ++i) {
    d.Add(hmath::Cos(i * 0.2416609)), d.Add(hmath::Sin(i * 0.2416609));
    d.Add(hmath::Cos(i * 0.2094395)), d.Add(hmath::Sin(i * 0.2094395));
  }
  for (int t = 300; t < 1500; ++t) {
    const double px = -2600.0 * hmath::Sin(t * 0.0628318), pz = -2600.0 * hmath::Cos(t * 0.0628318);
    d.Add(px), d.Add(pz), d.Add(hmath::Cos(t * 0.0581776)), d.Add(hmath::Sin(t * 0.0581776));
    d.Add(hmath::Sin(t * 0.0407999));
    d.Add(hmath::Atan2(px, pz)), d.Add(hmath::Sqrt(px * px + pz * pz));
  }
  for (int32_t t = -3000000; t <= 3000000; t += 7) {
    d.Add(hmath::Sin(t / 23.0)), d.Add(hmath::Cos(t / 13.0)), d.Add(hmath::Sin(t / 26.0)), d.Add(hmath::Cos(t / 16.0));
    double s, c;
    hmath::SinCos(t * 0.001745329, s, c);
    d.Add(s), d.Add(c);
  }
  const int32_t extremes[] = {2147483647, -2147483647 - 1};
  for (int32_t t : extremes) d.Add(hmath::Sin(t / 23.0)), d.Add(hmath::Cos(t / 13.0));
  d.Add(hmath::Sin(1e22)), d.Add(hmath::Cos(1e300));
  return d.Value();
}

inline uint64_t TableDigest() {
  static uint16_t tunnel[640 * 400], disc[640 * 400];
  static uint32_t flower[parts::kFlowerColumns * parts::kFlowerRows];
  Digest d;
  for (int large = 0; large < 2; ++large) {
    const int w = large ? 640 : 320, h = large ? 400 : 200;
    const uint32_t bytes = static_cast<uint32_t>(w * h) * 2;
    precalc::fast::BuildMaps(tunnel, disc, w, h);
    d.Add(tunnel, bytes), d.Add(disc, bytes);
    precalc::reference::BuildMaps(tunnel, disc, w, h);
    d.Add(tunnel, bytes), d.Add(disc, bytes);
  }
  precalc::BuildSine();
  d.Add(precalc::Sine63, sizeof precalc::Sine63);
  parts::fast::BuildFlowerTable(flower);
  d.Add(flower, sizeof flower);
  parts::reference::BuildFlowerTable(flower);
  d.Add(flower, sizeof flower);
  return d.Value();
}

}  // namespace x87check

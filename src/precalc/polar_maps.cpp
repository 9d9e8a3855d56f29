#include "precalc/polar_maps.h"

#include "framework/work_arena.h"
#include "math/hmath.h"

namespace precalc {

int8_t Sine63[256];

namespace {

// pi rounded to single precision: the angle scale divides by it.
constexpr double kPi32 = static_cast<double>(static_cast<float>(hmath::kPi));

// round(atan2(y, x) * 128 / pi32), before reduction to a byte.
double AngleValue(int x, int y) {
  return hmath::Atan2(static_cast<double>(y), static_cast<double>(x)) * 128.0 / kPi32;
}

uint8_t RoundToByte(double v) {
  return static_cast<uint8_t>(hmath::RoundEven(v) & 0xFF);  // ties to even
}

uint32_t RoundedRadius(int x, int y) {
  return static_cast<uint32_t>(hmath::RoundEven(hmath::Sqrt(static_cast<double>(x * x + y * y))));
}

uint8_t DepthByte(uint32_t d) {
  // The centre (d = 0) has depth 0.
  return d == 0 ? 0 : RoundToByte(7500.0 / static_cast<double>(d));
}

}  // namespace

PolarEntry MapEntry(int x, int y) {
  const uint32_t angle = RoundToByte(AngleValue(x, y));
  const uint32_t d = RoundedRadius(x, y);
  return {static_cast<uint16_t>(angle << 8 | DepthByte(d)),
          static_cast<uint16_t>(angle << 8 | (d & 0xFF))};
}

namespace reference {

void BuildMaps(uint16_t* tunnel, uint16_t* disc, int width, int height) {
  const int cx = width / 2, cy = height / 2;
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) {
      const PolarEntry e = MapEntry(cx - c, cy - r);
      tunnel[r * width + c] = e.tunnel;
      disc[r * width + c] = e.disc;
    }
  }
}

}  // namespace reference

namespace fast {

// The angle of a position right of the centre, (-x, y) with x > 0, lies at
// pi - atan2(y, x): predicted from the left half, it rounds as the exact
// value does unless it lies near a half step (the two differ by far less than
// the margin); only there atan2 runs again.
constexpr double kHalfStepMargin = 1e-6;

uint8_t MirroredAngle(double thetaLeft, int x, int y) {
  const double v = (hmath::kPi - thetaLeft) * 128.0 / kPi32;
  const double fraction = v - hmath::Floor(v);
  if (hmath::Fabs(fraction - 0.5) < kHalfStepMargin) return RoundToByte(AngleValue(x, y));
  return RoundToByte(v);
}

void BuildMaps(uint16_t* tunnel, uint16_t* disc, int width, int height) {
  constexpr int kMaxHalf = 320;
  const int cx = width / 2, cy = height / 2;
  if (cx > kMaxHalf || cx + cy >= 1024) {
    reference::BuildMaps(tunnel, disc, width, height);
    return;
  }
  // Depth bytes by rounded radius; the radius never exceeds cx + cy.
  uint8_t depth[1024];
  for (int d = 0; d <= cx + cy; ++d) depth[d] = DepthByte(static_cast<uint32_t>(d));
  double theta[kMaxHalf + 1];  // atan2(y, x) of the row for x = 0 .. cx
  for (int r = 0; r < height; ++r) {
    const int y = cy - r;
    uint16_t* t = tunnel + r * width;
    uint16_t* s = disc + r * width;
    // atan2(-y, x) = -atan2(y, x) and rounding ties to even is symmetric, so
    // the angle below the centre is the negated angle of the mirrored row.
    const bool mirrored = y < 0 && cy + y >= 0;
    const uint16_t* above = mirrored ? tunnel + (cy + y) * width : nullptr;
    if (!mirrored)
      for (int x = 0; x <= cx; ++x) theta[x] = hmath::Atan2(static_cast<double>(y), static_cast<double>(x));
    for (int c = 0; c < width; ++c) {
      const int x = cx - c;
      uint32_t angle;
      if (mirrored) {
        angle = static_cast<uint32_t>(-(above[c] >> 8)) & 0xFF;
      } else if (x >= 0) {
        angle = RoundToByte(theta[x] * 128.0 / kPi32);
      } else {
        angle = MirroredAngle(theta[-x], x, y);
      }
      // Rounded square root by integers: d = floor(sqrt(n)), one more when
      // n lies above (d + 1/2)^2, which is never exactly reached.
      const uint32_t n = static_cast<uint32_t>(x * x + y * y);
      uint32_t d = static_cast<uint32_t>(hmath::Sqrt(static_cast<double>(n)));
      while (d * d > n) --d;
      while ((d + 1) * (d + 1) <= n) ++d;
      if (n > d * d + d) ++d;
      t[c] = static_cast<uint16_t>(angle << 8 | depth[d]);
      s[c] = static_cast<uint16_t>(angle << 8 | (d & 0xFF));
    }
  }
}

}  // namespace fast

namespace {
constexpr framework::Form<MapLoop> kMapForms[] = {
    {"reference", framework::Tier::Reference, reference::BuildMaps},
    {"one quadrant", framework::Tier::Portable, fast::BuildMaps},
};
void BuildMaps(uint16_t* tunnel, uint16_t* disc, int width, int height) {
  framework::ChosenOf<kMapForms>()(tunnel, disc, width, height);
}
}  // namespace

framework::Forms<MapLoop> MapForms() { return framework::FormsOf(kMapForms); }

void BuildSmallMaps() {
  BuildMaps(framework::gArena.SmallTunnelMap, framework::gArena.SmallDiscMap, 320, 200);
}

void BuildLargeMaps() {
  BuildMaps(framework::gArena.LargeTunnelMap, framework::gArena.LargeDiscMap, 640, 400);
}

void BuildSine() {
  for (int i = 0; i < 256; ++i) {
    const double v = 63.0 * hmath::Sin(static_cast<double>(i) * hmath::kPi / 128.0);
    Sine63[i] = static_cast<int8_t>(hmath::RoundEven(v));
  }
}

}  // namespace precalc

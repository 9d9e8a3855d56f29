// The program's own maths against pinned results: the exact bits of every
// case, checked to lie within 0.51 units in the last place of the true value
// when they were recorded. A port fault, a fused multiply-add, excess
// precision or another libm slipping in moves some of these bits.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "math/hmath.h"
#include "parts/flower_table.h"
#include "precalc/polar_maps.h"

namespace {

uint64_t Bits(double d) { return std::bit_cast<uint64_t>(d); }

struct TrigCase {
  double x, sin, cos;
};

// Small arguments (the kernels alone), the octant borders of the reduction,
// medium ones (reduced with 33-bit pieces of pi/2, up to 2^19 pi/2), and large
// ones (reduced with the 2/pi table): step counts over 13 and 23 as the sway and
// the light take them, 1e22 and the largest double.
const TrigCase kTrig[] = {
    {0.0, 0x0p+0, 0x1p+0},
    {0x1p-30, 0x1p-30, 0x1p+0},
    {0x1p-1, 0x1.eaee8744b05fp-2, 0x1.c1528065b7d5p-1},
    {0x1.921fb54442d18p-1, 0x1.6a09e667f3bccp-1, 0x1.6a09e667f3bcdp-1},
    {0x1p+0, 0x1.aed548f090ceep-1, 0x1.14a280fb5068cp-1},
    {0x1.2d97c7f3321d2p+1, 0x1.6a09e667f3bcdp-1, -0x1.6a09e667f3bccp-1},
    {0x1.921fb54442d18p+0, 0x1p+0, 0x1.1a62633145c07p-54},
    {0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53, -0x1p+0},
    {-0x1.4p+1, -0x1.326af0dcfcabp-1, -0x1.9a2f7ef858b7dp-1},  // sin 0.503 ulp off: fdlibm, not glibc
    {0x1.9p+6, -0x1.03425b78c4db8p-1, 0x1.b981dbf665fdfp-1},
    {0x1.86ap+16, 0x1.24daa9c527e96p-5, -0x1.ffac3841b3da7p-1},
    {0x1.921fb33333333p+19, -0x1.0858be515492bp-4, 0x1.feeebfee4767p-1},
    {0x1.e848p+19, -0x1.6664b2568d867p-2, 0x1.df9df9906d32cp-1},
    {0x1.c3a9p+21, 0x1.f05c094197f86p-1, -0x1.f65590da92a0bp-3},
    {0x1.232d8590b2164p+16, -0x1.a150a84feba41p-1, -0x1.28a27a6febe51p-1},
    {0x1.3b13b1389d89ep+27, 0x1.6abfa11b0c305p-1, 0x1.6953d04e59e04p-1},
    {0x1.642c858de9bd3p+26, -0x1.ce9e2fe3f59a3p-1, -0x1.b6c3d12fe4c5ep-2},
    {0x1.0f0cf064dd592p+73, -0x1.b453ab76bf397p-1, 0x1.0be2cef01c8f4p-1},
    {1e300, -0x1.a2c16b010e385p-1, -0x1.2699022adc4c1p-1},
    {DBL_MAX, 0x1.452fc98b34e97p-8, -0x1.fffe62ecfab75p-1},
};

TEST(HostFreeMaths, SineAndCosineGiveThePinnedBits) {
  for (const TrigCase& c : kTrig) {
    EXPECT_EQ(Bits(hmath::Sin(c.x)), Bits(c.sin)) << "sin " << std::hexfloat << c.x << " = " << hmath::Sin(c.x);
    EXPECT_EQ(Bits(hmath::Cos(c.x)), Bits(c.cos)) << "cos " << std::hexfloat << c.x << " = " << hmath::Cos(c.x);
    EXPECT_EQ(Bits(hmath::Sin(-c.x)), Bits(-c.sin)) << "sin is odd at " << std::hexfloat << c.x;
    EXPECT_EQ(Bits(hmath::Cos(-c.x)), Bits(c.cos)) << "cos is even at " << std::hexfloat << c.x;
    double s, co;
    hmath::SinCos(c.x, s, co);
    EXPECT_EQ(Bits(s), Bits(c.sin)) << "SinCos " << std::hexfloat << c.x;
    EXPECT_EQ(Bits(co), Bits(c.cos)) << "SinCos " << std::hexfloat << c.x;
  }
  EXPECT_TRUE(std::isnan(hmath::Sin(std::numeric_limits<double>::infinity())));
  EXPECT_TRUE(std::isnan(hmath::Cos(std::numeric_limits<double>::quiet_NaN())));
}

struct AngleCase {
  double y, x, angle;
};

const AngleCase kAngles[] = {
    {1, 1, 0x1.921fb54442d18p-1},
    {-113, 304, -0x1.6c6cc2632ff3dp-2},   // the tunnel map's angle nearest a half step
    {-304, -113, -0x1.ed3ae5dd0ece8p+0},  // the flower table's angle nearest a half step
    {3, -4, 0x1.3fc176b7a856p+1},
    {0.0, -1, 0x1.921fb54442d18p+1},
    {-0.0, -1, -0x1.921fb54442d18p+1},
    {1, 0, 0x1.921fb54442d18p+0},
    {-1, 0, -0x1.921fb54442d18p+0},
    {0, 0, 0x0p+0},
    {1e-300, 1e300, 0x0p+0},
    {1e300, 1e-300, 0x1.921fb54442d18p+0},
    {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(), 0x1.921fb54442d18p-1},
};

TEST(HostFreeMaths, ArcTangentGivesThePinnedBitsInEveryQuadrant) {
  for (const AngleCase& c : kAngles)
    EXPECT_EQ(Bits(hmath::Atan2(c.y, c.x)), Bits(c.angle))
        << "atan2(" << c.y << ", " << c.x << ") = " << std::hexfloat << hmath::Atan2(c.y, c.x);
}

TEST(HostFreeMaths, RoundingHelpersAreExact) {
  struct Case {
    double x;
    int32_t even;
    double floor;
  };
  const Case cases[] = {
      {0.5, 0, 0.0},
      {1.5, 2, 1.0},
      {2.5, 2, 2.0},
      {-0.5, 0, -1.0},
      {-1.5, -2, -2.0},
      {-2.5, -2, -3.0},
      {0x1.fffffffffffffp-2, 0, 0.0},  // just below a half
      {0x1.0000000000001p-1, 1, 0.0},  // just above
      {-0x1.0000000000001p-1, -1, -1.0},
      {312.5, 312, 312.0},               // 2500 / 8: a depth of the flower table that is an exact tie
      {-14.500003308817019, -15, -15.0},  // the tunnel map's angle nearest a half step
      {2147483646.5, 2147483646, 2147483646.0},
      {-2147483646.5, -2147483646, -2147483647.0},
      {1e-300, 0, 0.0},
      {-1e-300, 0, -1.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hmath::RoundEven(c.x), c.even) << std::hexfloat << c.x;
    EXPECT_EQ(hmath::Floor(c.x), c.floor) << std::hexfloat << c.x;
  }
  EXPECT_EQ(hmath::Floor(0x1p+52 + 1), 0x1p+52 + 1);  // already integral
  EXPECT_EQ(hmath::Floor(-0x1.8p+51), -0x1.8p+51);
  EXPECT_EQ(hmath::Floor(-0x1.0000000000001p+51), -0x1.0000000000002p+51);
  EXPECT_EQ(Bits(hmath::Fabs(-0.0)), Bits(0.0));
}

TEST(HostFreeMaths, SquareRootsAreCorrectlyRounded) {
  EXPECT_EQ(hmath::Sqrt(2.0), 0x1.6a09e667f3bcdp+0);
  EXPECT_EQ(hmath::Sqrt(2.0f), 0x1.6a09e6p+0f);
  EXPECT_EQ(hmath::Sqrt(16777215.0f), 0x1.fffffep+11f);  // the largest integer a single holds exactly
  for (uint32_t n : {0u, 1u, 4u, 65536u, 4294836225u}) {  // squares, up to 65535^2
    const double r = hmath::Sqrt(static_cast<double>(n));
    EXPECT_EQ(r * r, static_cast<double>(n)) << n;
  }
  EXPECT_EQ(hmath::Sqrt(0x1.fffffffffffffp+1023), 0x1.fffffffffffffp+511);
}

// The table entries that lie nearest a rounding boundary, through the
// table code itself.
TEST(HostFreeMaths, TableEntriesNearestAHalfRoundAsRecorded) {
  // atan2(-113, 304) * 128 / pi = -14.5000033: angle byte -15.
  EXPECT_EQ(precalc::MapEntry(304, -113).tunnel >> 8, static_cast<uint8_t>(-15));
  // FlowerEntry(-304, -113): angle -78.5000005 rounds to -79 (0xB1); depth
  // 2500 + 1000 sin(-316 pi/128) over 323.3 rounds to 5.
  EXPECT_EQ(parts::FlowerEntry(-304, -113), 2u * (0xB1u + 256u * 5u));
  // FlowerEntry(0, 8): angle 0, depth exactly 312.5, even: 312, 56 mod 256.
  EXPECT_EQ(parts::FlowerEntry(0, 8), 2u * (256u * 56u));
}

}  // namespace

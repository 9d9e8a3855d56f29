// The exponential pitch curve, by four table lookups, all in integers: the
// timer interrupt does not save the floating-point state.
#include "music/player.h"

namespace music {

// Rounded to nearest, k = 0..15:
//   [0] 32768 * 2^(-k/3072)   [1] 32768 * 2^(-k/192)   [2] 32768 * 2^(-k/12)   (1.15)
//   [3] 11131415 * 2^(-4k/3), 11131415 = 6848 * 2^(32/3) rounded
const uint32_t kPitchTable[4][16] = {
    {0x8000, 0x7FF9, 0x7FF1, 0x7FEA, 0x7FE2, 0x7FDB, 0x7FD4, 0x7FCC,
     0x7FC5, 0x7FBE, 0x7FB6, 0x7FAF, 0x7FA7, 0x7FA0, 0x7F99, 0x7F91},
    {0x8000, 0x7F8A, 0x7F14, 0x7E9F, 0x7E2A, 0x7DB6, 0x7D42, 0x7CCE,
     0x7C5B, 0x7BE8, 0x7B76, 0x7B04, 0x7A93, 0x7A22, 0x79B1, 0x7941},
    {0x8000, 0x78D1, 0x7209, 0x6BA2, 0x6598, 0x5FE4, 0x5A82, 0x556E,
     0x50A3, 0x4C1C, 0x47D6, 0x43CE, 0x4000, 0x3C68, 0x3904, 0x35D1},
    {0xA9DA17, 0x4367E1, 0x1AC000, 0xA9DA1, 0x4367E, 0x1AC00, 0xA9DA, 0x4368,
     0x1AC0, 0xA9E, 0x436, 0x1AC, 0xAA, 0x43, 0x1B, 0xB},
};

uint32_t PitchFactor(int32_t x) {
  const uint32_t u = (static_cast<uint32_t>(x) + 0x8000u) & 0xFFFFu;
  uint64_t r = kPitchTable[3][u >> 12];
  r = static_cast<uint32_t>((r * kPitchTable[2][(u >> 8) & 15]) >> 15);
  r = static_cast<uint32_t>((r * kPitchTable[1][(u >> 4) & 15]) >> 15);
  r = static_cast<uint32_t>((r * kPitchTable[0][u & 15]) >> 15);
  return static_cast<uint32_t>(r);
}

int32_t NotePeriod(const PlayerState& s, uint32_t note, int16_t pitchOffset) {
  // Raw value 0x3000 - ((n - 1) * 256 + offset), a signed 16-bit number:
  // note 49 without offset is 0.
  const auto v = static_cast<int16_t>(
      static_cast<uint16_t>(0x3000u - ((note - 1) * 256u + static_cast<uint32_t>(pitchOffset))));
  if (s.header.flags & kFlagLinearPitch) return v;
  return static_cast<int32_t>(PitchFactor(-int32_t{v}));
}

}  // namespace music

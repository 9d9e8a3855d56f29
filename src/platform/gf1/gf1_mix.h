// What the GF1's renderers share inside the card: the gain and pan tables,
// sample fetches from the card's memory, the pending mix's rows, and the
// control bits of the voice and ramp registers. Not for use outside gf1*.cpp.
#pragma once
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#define HORIZON_GF1_AVX2 1
#endif

namespace platform::gf1 {

// Voice control (register 00h).
inline constexpr uint8_t kVoiceStopped = 0x01;
inline constexpr uint8_t kVoiceStop = 0x02;
inline constexpr uint8_t kVoiceHalted = kVoiceStopped | kVoiceStop;  // either bit holds the voice
inline constexpr uint8_t kVoice16Bit = 0x04;
inline constexpr uint8_t kVoiceLoop = 0x08;
inline constexpr uint8_t kVoiceBidirectional = 0x10;
inline constexpr uint8_t kVoiceWaveIrq = 0x20;
inline constexpr uint8_t kVoiceBackward = 0x40;
inline constexpr uint8_t kVoiceIrqPending = 0x80;

// Volume ramp control (register 0Dh).
inline constexpr uint8_t kRampStopped = 0x01;
inline constexpr uint8_t kRampStop = 0x02;
inline constexpr uint8_t kRampHalted = kRampStopped | kRampStop;
inline constexpr uint8_t kRampRollover = 0x04;  // a voice that reaches its end runs on
inline constexpr uint8_t kRampLoop = 0x08;
inline constexpr uint8_t kRampBidirectional = 0x10;
inline constexpr uint8_t kRampIrq = 0x20;
inline constexpr uint8_t kRampDown = 0x40;
inline constexpr uint8_t kRampIrqPending = 0x80;

// Reset register (4Ch) and mix control (B+000h).
inline constexpr uint8_t kResetRun = 0x01;
inline constexpr uint8_t kResetDac = 0x02;
inline constexpr uint8_t kResetBits = 0x07;
inline constexpr uint8_t kMixLineOutOff = 0x02;

// The IRQ source register (8Fh) reads 0 in these bits for a pending IRQ.
inline constexpr uint8_t kSourceNoWave = 0x80;
inline constexpr uint8_t kSourceNoRamp = 0x40;

// IRQ status (B+006h), timer status (B+008h) and the timer IRQ enables of register 45h.
inline constexpr uint8_t kStatusTimer1 = 0x04;
inline constexpr uint8_t kStatusTimer2 = 0x08;
inline constexpr uint8_t kStatusWave = 0x20;
inline constexpr uint8_t kStatusRamp = 0x40;
inline constexpr uint8_t kTimer1Expired = 0x40;
inline constexpr uint8_t kTimer2Expired = 0x20;
inline constexpr uint8_t kTimerAny = 0x80;
inline constexpr uint8_t kTimerClear = 0x80;       // written to B+009h
inline constexpr uint8_t kTimer1IrqOn = 0x04;
inline constexpr uint8_t kTimer2IrqOn = 0x08;

inline constexpr uint32_t kAddressMask = 0x1FFFFFFF;  // 20.9
inline constexpr uint32_t kDramSpace = 1u << 20;      // what the 20 address lines reach
inline constexpr uint32_t kDramPad = 64;              // zeros past the end, for the vector mixer's wide reads
inline constexpr uint64_t kUnbounded = ~uint64_t{0};  // more frames than any span has

// Gain of a 12-bit volume in 1.16, and pan attenuation in volume steps.
extern const std::array<uint32_t, 4096> kGain;
extern const std::array<uint32_t, 16> kPan;

// The card is silent unless it runs with the DAC on and its line output open.
inline bool Audible(uint8_t reset, uint8_t mixControl) {
  return (reset & (kResetRun | kResetDac)) == (kResetRun | kResetDac) && !(mixControl & kMixLineOutOff);
}

// A little-endian sample word of the card's memory.
inline int32_t Word(const uint8_t* p) {
  uint16_t w;
  std::memcpy(&w, p, 2);
  if constexpr (std::endian::native == std::endian::big) w = static_cast<uint16_t>(w << 8 | w >> 8);
  return static_cast<int16_t>(w);
}

// The 16-bit word of translated address x lies at (x & 0xC0000) | ((x & 0x1FFFF) << 1):
// 16-bit data counts words inside its 256 KB bank.
inline uint32_t WordOffset(uint32_t x) { return (x & 0xC0000) | ((x & 0x1FFFF) << 1); }

inline int16_t Saturate(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767)); }

// The pending frames' mix in four rows of 32-bit sums. A voice's share p of a
// side (sample x gain, 32 bits) goes in as p >> 8 into the side's high row and
// p & 255 into its low row: with 32 voices neither row overflows, and
// 256 x high + low is the sum.
struct MixRows {
  int32_t* high[2];
  int32_t* low[2];

  MixRows operator+(size_t f) const { return {{high[0] + f, high[1] + f}, {low[0] + f, low[1] + f}}; }
  void Add(size_t k, int32_t l, int32_t r) const {
    high[0][k] += l >> 8;
    low[0][k] += l & 255;
    high[1][k] += r >> 8;
    low[1][k] += r & 255;
  }
};

inline MixRows RowsOf(int32_t* m, size_t window) { return {{m, m + window}, {m + 2 * window, m + 3 * window}}; }

// (sum + 8000h) >> 16 of the 64-bit sum 256 x high + low.
inline int16_t OutputOf(int32_t high, int32_t low) { return Saturate((high + (low >> 8) + 0x80) >> 8); }

#if HORIZON_GF1_AVX2
// The vector mixer (gf1_mixer_avx2.cpp), for hosts whose CPU has AVX2.
extern const bool kHaveAvx2;
// A steady run of n >= 8 frames in one straight stretch of memory (see MixSteady).
void MixSteadyAvx2(bool wide, const MixRows& mix, const uint8_t* dram, uint32_t base, uint32_t pos, uint32_t step,
                   size_t n, int32_t gl, int32_t gr);
// OutputOf eight frames at a time, left and right interleaved; returns how many frames it made.
size_t ToOutputAvx2(int16_t* out, const MixRows& mix, size_t n);
#endif

}  // namespace platform::gf1

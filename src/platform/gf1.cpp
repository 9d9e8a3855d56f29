#include "platform/gf1.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define HORIZON_GF1_AVX2 1
#endif

namespace platform {

namespace {

constexpr uint32_t kAddressMask = 0x1FFFFFFF;   // 20.9
constexpr uint32_t kDramSpace = 1u << 20;       // what the 20 address lines reach
constexpr uint32_t kDramPad = 64;               // zeros past the end, for the vector mixer's wide reads

// 12-bit volume = exponent (11-8) and mantissa (7-0); the chip's gain is linear
// within each octave: 2^(e - 16) x (1 + m / 256), in 1.16. Volume 0 is silence.
std::array<uint32_t, 4096> MakeGainTable() {
  std::array<uint32_t, 4096> t{};
  for (uint32_t v = 1; v < 4096; ++v) t[v] = ((256 + (v & 0xFF)) << (v >> 8)) >> 8;
  return t;
}
const std::array<uint32_t, 4096> kGain = MakeGainTable();

// Pan attenuation in volume steps (256 per octave): constant power, the gain
// of a side being sqrt(i / 15); position 0 shuts the right side off.
std::array<uint32_t, 16> MakePanTable() {
  std::array<uint32_t, 16> t{};
  t[0] = 4095;
  for (uint32_t i = 1; i < 16; ++i)
    t[i] = static_cast<uint32_t>(std::lround(-128.0 * std::log2(static_cast<double>(i) / 15.0)));
  return t;
}
const std::array<uint32_t, 16> kPan = MakePanTable();

// A little-endian sample word of the card's memory.
int32_t Word(const uint8_t* p) {
  uint16_t w;
  std::memcpy(&w, p, 2);
  if constexpr (std::endian::native == std::endian::big) w = static_cast<uint16_t>(w << 8 | w >> 8);
  return static_cast<int16_t>(w);
}

int16_t Saturate(int64_t v) {
  return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767));
}

}  // namespace

uint32_t Gf1::VolumeGain(uint32_t volume12) { return kGain[volume12 & 0xFFF]; }
uint32_t Gf1::PanAttenuation(uint32_t position) { return kPan[position & 15]; }

Gf1::Gf1(Machine& m, uint16_t base, uint32_t memoryKb)
    : m_(m), base_(base), dram_(kDramSpace + kDramPad, 0), memoryBytes_(std::min(memoryKb, 1024u) << 10) {
  m.MapPorts(base, static_cast<uint16_t>(base + 0x00F), this);
  m.MapPorts(static_cast<uint16_t>(base + 0x100), static_cast<uint16_t>(base + 0x10F), this);
  rateMarks_.push_back({0, activeVoices_});
  nextFrame_ = m.Now() * kChipRate;
  seen_ = m.Now();
  mix_.resize(4 * kWindow);
  UseVectorUnit(true);
}

// --- time and output ---

void Gf1::RenderFrame() {
  int64_t left = 0, right = 0;
  if (reset_ & 1) {
    for (uint32_t i = 0; i < activeVoices_; ++i) {
      Voice& v = voices_[i];
      if (v.volume != 0) {
        // A stopped voice still plays the sample point it holds.
        const int32_t s = SampleAt(v);
        const int32_t vol = v.volume;
        const int32_t l = vol - static_cast<int32_t>(kPan[15 - v.pan]);
        const int32_t r = vol - static_cast<int32_t>(kPan[v.pan]);
        if (l > 0) left += int64_t{s} * kGain[static_cast<uint32_t>(l)];
        if (r > 0) right += int64_t{s} * kGain[static_cast<uint32_t>(r)];
      }
      StepVoice(v);
      StepRamp(v);
    }
  }
  const bool audible = (reset_ & 3) == 3 && !(mixControl_ & 0x02);
  if (audible)
    Push(Saturate((left + 0x8000) >> 16), Saturate((right + 0x8000) >> 16));
  else
    Push(0, 0);
}

[[gnu::always_inline]] inline int32_t Gf1::SampleAt(const Voice& v) const {
  const uint32_t a = (v.position >> 9) & (kDramSpace - 1);
  const int32_t frac = static_cast<int32_t>(v.position & 511);
  const uint32_t b = (a + 1) & (kDramSpace - 1);
  int32_t s0, s1;
  if (v.control & 0x04) {
    // 16-bit data: the address counts words inside its 256 KB bank.
    auto word = [this](uint32_t x) {
      const uint32_t p = (x & 0xC0000) | ((x & 0x1FFFF) << 1);
      return static_cast<int32_t>(static_cast<int16_t>(dram_[p] | (dram_[p + 1] << 8)));
    };
    s0 = word(a);
    s1 = word(b);
  } else {
    s0 = static_cast<int8_t>(dram_[a]) * 256;
    s1 = static_cast<int8_t>(dram_[b]) * 256;
  }
  return s0 + (((s1 - s0) * frac) >> 9);  // the chip interpolates between neighbouring points
}

[[gnu::always_inline]] inline void Gf1::StepVoice(Voice& v) {
  if (v.control & 0x03) return;
  const int64_t inc = v.frequency >> 1;  // 1/512 sample points per update
  const int64_t start = v.start, end = v.end;
  const int64_t len = end - start;
  int64_t pos = v.position;
  const bool loop = (v.control & 0x08) != 0, bidi = (v.control & 0x10) != 0;
  if (!(v.control & 0x40)) {
    pos += inc;
    if (pos >= end) {
      if (v.control & 0x20) v.control |= 0x80;
      int64_t over = pos - end;
      if (loop && len > 0) {
        over %= len;
        if (bidi) {
          v.control |= 0x40;
          pos = end - over;
        } else {
          pos = start + over;
        }
      } else if (loop) {
        pos = start;
      } else if (!(v.rampControl & 0x04)) {  // rollover lets the voice run on
        v.control |= 0x01;
        pos = end;
      }
    }
  } else {
    pos -= inc;
    if (pos <= start) {
      if (v.control & 0x20) v.control |= 0x80;
      int64_t over = start - pos;
      if (loop && len > 0) {
        over %= len;
        if (bidi) {
          v.control &= static_cast<uint8_t>(~0x40);
          pos = start + over;
        } else {
          pos = end - over;
        }
      } else if (loop) {
        pos = end;
      } else if (!(v.rampControl & 0x04)) {
        v.control |= 0x01;
        pos = start;
      }
    }
  }
  v.position = static_cast<uint32_t>(pos) & kAddressMask;
}

[[gnu::always_inline]] inline void Gf1::StepRamp(Voice& v) {
  if (v.rampControl & 0x03) return;
  const uint32_t every = 1u << (3 * (v.rampRate >> 6));  // 1, 8, 64, 512 updates
  if (++v.rampTick < every) return;
  v.rampTick = 0;
  const int32_t inc = v.rampRate & 0x3F;
  const int32_t low = v.rampStart << 4, high = v.rampEnd << 4;
  const bool down = (v.rampControl & 0x40) != 0;
  int32_t vol = v.volume + (down ? -inc : inc);
  if (down ? vol <= low : vol >= high) {
    if (v.rampControl & 0x20) v.rampControl |= 0x80;
    if (v.rampControl & 0x08) {
      if (v.rampControl & 0x10) {
        v.rampControl ^= 0x40;
        vol = down ? low : high;
      } else {
        vol = down ? high : low;
      }
    } else {
      v.rampControl |= 0x01;
      vol = down ? low : high;
    }
  }
  v.volume = static_cast<uint16_t>(std::clamp(vol, 0, 4095));
}

uint64_t Gf1::DueBy(Clock now) const {
  const uint64_t target = now * kChipRate;
  return target < nextFrame_ ? framesFinished_ : framesFinished_ + (target - nextFrame_) / period_ + 1;
}

void Gf1::RenderTo(Clock now) {
  const uint64_t due = DueBy(now);
  if (reference_) {
    nextFrame_ += (due - framesFinished_) * period_;
    while (framesFinished_ < due) RenderFrame();
    return;
  }
  while (framesFinished_ < due) {
    const uint64_t end = std::min(due, framesFinished_ + kWindow);
    for (uint32_t i = 0; i < kVoices; ++i) VoiceRender(i, end);
    Finish(static_cast<size_t>(end - framesFinished_));
  }
}

// A port access that reads or changes one voice brings only that voice up to
// date; the others go on later from where they are. Between two accesses to
// it a voice runs by itself and the mix is a sum, so the frames are the ones
// RenderFrame makes.
void Gf1::VoiceCatchUp(uint32_t voice, Clock now) {
  if (voice >= activeVoices_) return;  // the chip does not update it
  const uint64_t due = DueBy(now);
  if (due - framesFinished_ > kWindow) return RenderTo(now);
  VoiceRender(voice, due);
}

void Gf1::VoiceRender(uint32_t voice, uint64_t end) {
  uint64_t& done = voiceDone_[voice];
  if (end <= done) return;
  const auto from = static_cast<size_t>(done - framesFinished_), to = static_cast<size_t>(end - framesFinished_);
  done = end;
  if (voice >= activeVoices_ || !(reset_ & 1)) return;
  if (to > mixValid_) {
    for (size_t row = 0; row < 4; ++row)
      std::fill_n(mix_.data() + row * kWindow + mixValid_, to - mixValid_, int32_t{0});
    mixValid_ = to;
  }
  MixVoice(voices_[voice], from, to - from);
}

namespace {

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

MixRows RowsOf(int32_t* m, size_t window) { return {{m, m + window}, {m + 2 * window, m + 3 * window}}; }

// (sum + 8000h) >> 16 of the 64-bit sum 256 x high + low.
int16_t OutputOf(int32_t high, int32_t low) { return Saturate((high + (low >> 8) + 0x80) >> 8); }

// More frames than any span has.
constexpr uint64_t kUnbounded = ~uint64_t{0};

// The 16-bit word of translated address x lies at (x & 0xC0000) | ((x & 0x1FFFF) << 1).
uint32_t WordOffset(uint32_t x) { return (x & 0xC0000) | ((x & 0x1FFFF) << 1); }

// The interpolated sample at a 20.9 position. Flat: every point of the run
// and its neighbour lie in one straight stretch of memory, so a point's byte
// is `base` plus its address (twice it for words) without wrap or translation.
template <bool kWide, bool kFlat>
[[gnu::always_inline]] inline int32_t Interpolated(const uint8_t* dram, uint32_t base, uint32_t pos) {
  const uint32_t a = pos >> 9;
  const int32_t frac = static_cast<int32_t>(pos & 511);
  int32_t s0, s1;
  if constexpr (kFlat && kWide) {
    const uint8_t* p = dram + static_cast<uint32_t>(base + 2 * a);
    s0 = Word(p);
    s1 = Word(p + 2);
  } else if constexpr (kFlat) {
    s0 = static_cast<int8_t>(dram[a]) * 256;
    s1 = static_cast<int8_t>(dram[a + 1]) * 256;
  } else {
    const uint32_t x = a & (kDramSpace - 1), y = (x + 1) & (kDramSpace - 1);
    if constexpr (kWide) {
      s0 = Word(dram + WordOffset(x));
      s1 = Word(dram + WordOffset(y));
    } else {
      s0 = static_cast<int8_t>(dram[x]) * 256;
      s1 = static_cast<int8_t>(dram[y]) * 256;
    }
  }
  return s0 + (((s1 - s0) * frac) >> 9);
}

// n frames of one voice moving `step` per frame at a constant gain. A sample
// (16 bits) times a gain (at most 65408) fits 32 bits.
// The samples first, a block at a time, then the gains into the rows in
// loops a compiler can vectorise.
template <bool kWide, bool kFlat>
void MixSteady(const MixRows& mix, const uint8_t* dram, uint32_t base, uint32_t pos, uint32_t step, size_t n,
               int32_t gl, int32_t gr) {
  constexpr size_t kBlock = 256;
  int32_t samples[kBlock];
  for (size_t k = 0; k < n; k += kBlock) {
    const size_t m = std::min(kBlock, n - k);
    for (size_t i = 0; i < m; ++i, pos += step) samples[i] = Interpolated<kWide, kFlat>(dram, base, pos);
    for (int side = 0; side < 2; ++side) {
      const int32_t gain = side ? gr : gl;
      int32_t* __restrict high = mix.high[side] + k;
      int32_t* __restrict low = mix.low[side] + k;
      for (size_t i = 0; i < m; ++i) {
        const int32_t share = samples[i] * gain;
        high[i] += share >> 8;
        low[i] += share & 255;
      }
    }
  }
}

// The same while the volume moves by dv every frame (a ramp at full rate).
template <bool kWide, bool kFlat>
void MixRamp(const MixRows& mix, const uint8_t* dram, uint32_t base, uint32_t pos, uint32_t step, size_t n,
             int32_t volume, int32_t dv, int32_t attL, int32_t attR) {
  for (size_t k = 0; k < n; ++k) {
    const int32_t s = Interpolated<kWide, kFlat>(dram, base, pos);
    const int32_t l = volume - attL, r = volume - attR;
    mix.Add(k, s * static_cast<int32_t>(kGain[static_cast<uint32_t>(std::max(l, 0))]),
            s * static_cast<int32_t>(kGain[static_cast<uint32_t>(std::max(r, 0))]));
    pos += step;
    volume += dv;
  }
}

#if HORIZON_GF1_AVX2
// MixSteady<kWide, true> eight frames at a time. Moving at most kReach points
// a frame (1 or 2), eight frames read at most 8 kReach + 1 neighbouring
// points: loads of eight from the lowest of them, and permutations pick every
// frame's pair. Faster voices (kReach 0) gather each pair with one 32-bit
// read (two words, or two of four bytes).
template <bool kWide, int kReach>
struct SteadyAvx2 {
  int32_t* high[2];
  int32_t* low[2];
  const uint8_t* dram;
  uint32_t base, step, lowest;  // lowest: from the first lane's position to the lowest lane's
  __m256i gain[2];

  // Eight frames from frame k, whose positions are p (the first one at); the
  // lanes outside `keep` add nothing.
  [[gnu::target("avx2"), gnu::always_inline]] inline void Block(size_t k, __m256i p, uint32_t at, __m256i keep) const {
    const __m256i a = _mm256_srli_epi32(p, 9);
    __m256i s0, s1;
    if constexpr (kReach != 0) {
      const uint32_t first = (at + lowest) >> 9;
      const __m256i d = _mm256_sub_epi32(a, _mm256_set1_epi32(static_cast<int32_t>(first)));
      // Points first + 8h + i for i = 0..7 (x[h][0]) and one further on (x[h][1]).
      __m256i x[kReach][2];
      for (int h = 0; h < kReach; ++h) {
        for (int o = 0; o < 2; ++o) {
          if constexpr (kWide) {
            const uint8_t* q = dram + static_cast<uint32_t>(base + 2 * first) + 16 * h + 2 * o;
            x[h][o] = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)));
          } else {
            const uint8_t* q = dram + first + 8 * h + o;
            x[h][o] = _mm256_slli_epi32(_mm256_cvtepi8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(q))), 8);
          }
        }
      }
      s0 = _mm256_permutevar8x32_epi32(x[0][0], d);
      s1 = _mm256_permutevar8x32_epi32(x[0][1], d);
      if constexpr (kReach == 2) {
        const __m256i far = _mm256_cmpgt_epi32(d, _mm256_set1_epi32(7));
        s0 = _mm256_blendv_epi8(s0, _mm256_permutevar8x32_epi32(x[1][0], d), far);
        s1 = _mm256_blendv_epi8(s1, _mm256_permutevar8x32_epi32(x[1][1], d), far);
      }
    } else {
      const auto* words = reinterpret_cast<const int*>(dram);
      if constexpr (kWide) {
        const __m256i offsets = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(base)), _mm256_add_epi32(a, a));
        const __m256i w = _mm256_i32gather_epi32(words, offsets, 1);
        s0 = _mm256_srai_epi32(_mm256_slli_epi32(w, 16), 16);
        s1 = _mm256_srai_epi32(w, 16);
      } else {
        const __m256i w = _mm256_i32gather_epi32(words, a, 1);
        s0 = _mm256_slli_epi32(_mm256_srai_epi32(_mm256_slli_epi32(w, 24), 24), 8);
        s1 = _mm256_slli_epi32(_mm256_srai_epi32(_mm256_slli_epi32(w, 16), 24), 8);
      }
    }
    const __m256i frac = _mm256_and_si256(p, _mm256_set1_epi32(511));
    const __m256i smp =
        _mm256_add_epi32(s0, _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(s1, s0), frac), 9));
    for (int side = 0; side < 2; ++side) {
      const __m256i share = _mm256_and_si256(_mm256_mullo_epi32(smp, gain[side]), keep);
      auto* h = reinterpret_cast<__m256i*>(high[side] + k);
      auto* l = reinterpret_cast<__m256i*>(low[side] + k);
      _mm256_storeu_si256(h, _mm256_add_epi32(_mm256_loadu_si256(h), _mm256_srai_epi32(share, 8)));
      _mm256_storeu_si256(l, _mm256_add_epi32(_mm256_loadu_si256(l), _mm256_and_si256(share, _mm256_set1_epi32(255))));
    }
  }
};

// MixSteady<kWide, true> eight frames at a time, n >= 8. Moving at most kReach
// points a frame (1 or 2), eight frames read at most 8 kReach + 1 neighbouring
// points: loads of eight from the lowest of them, and permutations pick every
// frame's pair. Faster voices (kReach 0) gather each pair with one 32-bit
// read (two words, or two of four bytes). The last eight frames of the run
// finish it, adding only the frames not yet done.
template <bool kWide, int kReach>
[[gnu::target("avx2")]] void MixSteadyAvx2(const MixRows& mix, const uint8_t* dram, uint32_t base, uint32_t pos,
                                           uint32_t step, size_t n, int32_t gl, int32_t gr) {
  const SteadyAvx2<kWide, kReach> run{{mix.high[0], mix.high[1]},
                                      {mix.low[0], mix.low[1]},
                                      dram,
                                      base,
                                      step,
                                      (step & 0x80000000u) ? 7 * step : 0,  // backwards the last lane reads lowest
                                      {_mm256_set1_epi32(gl), _mm256_set1_epi32(gr)}};
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i offsets = _mm256_mullo_epi32(lanes, _mm256_set1_epi32(static_cast<int32_t>(step)));
  const __m256i all = _mm256_set1_epi32(-1);
  size_t k = 0;
  for (; k + 8 <= n; k += 8) {
    const uint32_t at = pos + static_cast<uint32_t>(k) * step;
    run.Block(k, _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(at)), offsets), at, all);
  }
  if (k < n) {
    const size_t from = n - 8;
    const uint32_t at = pos + static_cast<uint32_t>(from) * step;
    const __m256i keep = _mm256_cmpgt_epi32(lanes, _mm256_set1_epi32(static_cast<int32_t>(k - from) - 1));
    run.Block(from, _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(at)), offsets), at, keep);
  }
}

// OutputOf eight frames at a time, left and right interleaved; returns how
// many frames it made.
[[gnu::target("avx2")]] size_t ToOutputAvx2(int16_t* out, const MixRows& mix, size_t n) {
  const __m256i half = _mm256_set1_epi32(0x80);
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256i side[2];
    for (int c = 0; c < 2; ++c) {
      const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mix.high[c] + i));
      const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mix.low[c] + i));
      side[c] = _mm256_srai_epi32(_mm256_add_epi32(_mm256_add_epi32(high, _mm256_srai_epi32(low, 8)), half), 8);
    }
    // Pairs of frames 0 1 | 4 5 and 2 3 | 6 7 pack into frames 0-3 | 4-7.
    const __m256i pairs = _mm256_packs_epi32(_mm256_unpacklo_epi32(side[0], side[1]),
                                             _mm256_unpackhi_epi32(side[0], side[1]));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * i), pairs);
  }
  return i;
}

const bool kHaveAvx2 = __builtin_cpu_supports("avx2");
#endif

template <bool kWide>
void MixRunOf(const MixRows& mix, const uint8_t* dram, uint32_t pos, uint32_t step, size_t n, int32_t volume,
              int32_t dv, int32_t attL, int32_t attR, [[maybe_unused]] bool vector) {
  // The points the run reads, with the last one's neighbour.
  const uint32_t first = pos >> 9, last = (pos + static_cast<uint32_t>(n - 1) * step) >> 9;
  const uint32_t lo = std::min(first, last), hi = std::max(first, last) + 1;
  const bool flat = kWide ? (lo >> 17) == (hi >> 17) : hi < kDramSpace;
  const uint32_t base = kWide ? WordOffset(lo) - 2 * lo : 0;  // wraps back in Interpolated
  if (dv == 0) {
    const int32_t l = volume - attL, r = volume - attR;
    const auto gl = static_cast<int32_t>(kGain[static_cast<uint32_t>(std::max(l, 0))]);
    const auto gr = static_cast<int32_t>(kGain[static_cast<uint32_t>(std::max(r, 0))]);
    if ((gl | gr) == 0) return;
#if HORIZON_GF1_AVX2
    if (flat && vector && n >= 8) {
      const uint32_t speed = std::min(step, 0u - step);
      if (speed <= 512) return MixSteadyAvx2<kWide, 1>(mix, dram, base, pos, step, n, gl, gr);
      if (speed <= 1024) return MixSteadyAvx2<kWide, 2>(mix, dram, base, pos, step, n, gl, gr);
      return MixSteadyAvx2<kWide, 0>(mix, dram, base, pos, step, n, gl, gr);
    }
#endif
    if (flat) MixSteady<kWide, true>(mix, dram, base, pos, step, n, gl, gr);
    else MixSteady<kWide, false>(mix, dram, base, pos, step, n, gl, gr);
  } else {
    if (flat) MixRamp<kWide, true>(mix, dram, base, pos, step, n, volume, dv, attL, attR);
    else MixRamp<kWide, false>(mix, dram, base, pos, step, n, volume, dv, attL, attR);
  }
}

}  // namespace

// The first `frames` pending frames, every voice done with them, into the output.
void Gf1::Finish(size_t frames) {
  const bool audible = (reset_ & 3) == 3 && !(mixControl_ & 0x02);
  const size_t at = out_.size();
  out_.resize(at + 2 * frames);
  int16_t* out = out_.data() + at;
  if (audible) {
    const MixRows mix = RowsOf(mix_.data(), kWindow);
    const size_t mixed = std::min(frames, mixValid_);
    size_t i = 0;
#if HORIZON_GF1_AVX2
    if (vector_) i = ToOutputAvx2(out, mix, mixed);
#endif
    for (; i < mixed; ++i) {
      out[2 * i] = OutputOf(mix.high[0][i], mix.low[0][i]);
      out[2 * i + 1] = OutputOf(mix.high[1][i], mix.low[1][i]);
    }
    std::fill(out + 2 * mixed, out + 2 * frames, int16_t{0});
  } else {
    std::fill_n(out, 2 * frames, int16_t{0});
  }
  mixValid_ = 0;  // every voice stands at the end of these frames
  nextFrame_ += frames * period_;
  Made(frames);
}

// Steps a moving voice takes before one reaches an end of its sample.
uint64_t Gf1::PlainSteps(const Voice& v) {
  const uint32_t inc = v.frequency >> 1;
  if (!(v.control & 0x40)) return v.position >= v.end ? 0 : inc ? (v.end - v.position - 1) / inc : kUnbounded;
  return v.position <= v.start ? 0 : inc ? (v.position - v.start - 1) / inc : kUnbounded;
}

void Gf1::UseReference(bool on) {
  RunTo(m_.Now());
  reference_ = on;
  std::fill(std::begin(voiceDone_), std::end(voiceDone_), framesFinished_);  // nothing is pending now
}

void Gf1::UseVectorUnit(bool on) {
#if HORIZON_GF1_AVX2
  vector_ = on && kHaveAvx2;
#else
  vector_ = on && false;
#endif
}

// One voice over a span, in runs: within a run the position moves in plain
// steps (no end is reached) and the volume stays or moves in plain ramp
// steps; the step that ends a run goes through StepVoice and StepRamp.
void Gf1::MixVoice(Voice& v, size_t from, size_t frames) {
  const MixRows mix = RowsOf(mix_.data(), kWindow) + from;
  const auto attL = static_cast<int32_t>(kPan[15 - v.pan]), attR = static_cast<int32_t>(kPan[v.pan]);
  if ((v.control & 0x03) && (v.rampControl & 0x03)) {
    // Neither the position nor the volume moves: one value for the whole span.
    if (v.volume == 0) return;
    const int32_t s = SampleAt(v);
    const int32_t l = v.volume - attL, r = v.volume - attR;
    const int32_t dl = l > 0 ? s * static_cast<int32_t>(kGain[static_cast<uint32_t>(l)]) : 0;
    const int32_t dr = r > 0 ? s * static_cast<int32_t>(kGain[static_cast<uint32_t>(r)]) : 0;
    if (dl == 0 && dr == 0) return;
    for (int side = 0; side < 2; ++side) {
      const int32_t share = side ? dr : dl, high = share >> 8, low = share & 255;
      for (size_t f = 0; f < frames; ++f) mix.high[side][f] += high;
      for (size_t f = 0; f < frames; ++f) mix.low[side][f] += low;
    }
    return;
  }
  const uint8_t* dram = dram_.data();
  for (size_t f = 0; f < frames;) {
    uint64_t n = frames - f;
    const bool moving = !(v.control & 0x03);
    uint32_t step = 0;
    if (moving) {
      const uint32_t inc = v.frequency >> 1;
      step = v.control & 0x40 ? 0u - inc : inc;
      const uint64_t plain = PlainSteps(v);
      if (plain < n) n = plain + 1;
    }
    const bool ramping = !(v.rampControl & 0x03);
    const uint32_t every = 1u << (3 * (v.rampRate >> 6));
    int32_t dv = 0;
    if (ramping && every == 1) {
      const int32_t inc = v.rampRate & 0x3F;
      const int32_t low = v.rampStart << 4, high = v.rampEnd << 4, vol = v.volume;
      uint64_t plain;
      if (v.rampControl & 0x40) {
        plain = vol <= low ? 0 : inc ? static_cast<uint64_t>((vol - low - 1) / inc) : kUnbounded;
        dv = -inc;
      } else {
        plain = vol >= high ? 0 : inc ? static_cast<uint64_t>((high - vol - 1) / inc) : kUnbounded;
        dv = inc;
      }
      if (plain < n) n = plain + 1;
    } else if (ramping) {
      const uint64_t due = v.rampTick < every ? every - v.rampTick : 1;
      if (due < n) n = due;
    }
    const auto len = static_cast<size_t>(n);
    if (v.control & 0x04)
      MixRunOf<true>(mix + f, dram, v.position, step, len, v.volume, dv, attL, attR, vector_);
    else
      MixRunOf<false>(mix + f, dram, v.position, step, len, v.volume, dv, attL, attR, vector_);
    if (moving) {
      v.position += static_cast<uint32_t>(len - 1) * step;
      StepVoice(v);
    }
    if (ramping) {
      if (every == 1) {
        v.volume = static_cast<uint16_t>(v.volume + static_cast<int32_t>(len - 1) * dv);
        v.rampTick = 0;
      } else {
        v.rampTick += static_cast<uint32_t>(len - 1);
      }
      StepRamp(v);
    }
    f += len;
  }
}

void Gf1::Push(int16_t left, int16_t right) {
  out_.push_back(left);
  out_.push_back(right);
  Made(1);
}

// Counts frames just appended to out_, dropping the oldest past the limit.
void Gf1::Made(size_t frames) {
  framesFinished_ += frames;
  if (framesFinished_ - framesTaken_ > bufferLimit_) {
    const auto drop = static_cast<size_t>(framesFinished_ - framesTaken_ - bufferLimit_);
    outStart_ += 2 * drop;
    framesTaken_ += drop;
  }
  if (outStart_ >= 8192 && outStart_ * 2 >= out_.size()) {
    out_.erase(out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(outStart_));
    outStart_ = 0;
  }
}

size_t Gf1::Take(std::vector<int16_t>& out, size_t maxFrames, uint32_t* voices) {
  RunTo(seen_);  // the voices not yet mixed up to the last access
  // The rate in force for the oldest frame not yet taken, and where it ends.
  size_t mark = 0;
  while (mark + 1 < rateMarks_.size() && rateMarks_[mark + 1].frame <= framesTaken_) ++mark;
  rateMarks_.erase(rateMarks_.begin(), rateMarks_.begin() + static_cast<std::ptrdiff_t>(mark));
  uint64_t until = framesFinished_;
  if (rateMarks_.size() > 1) until = std::min(until, rateMarks_[1].frame);
  const size_t n = static_cast<size_t>(std::min<uint64_t>(until - framesTaken_, maxFrames));
  if (voices) *voices = rateMarks_[0].voices;
  const auto from = out_.begin() + static_cast<std::ptrdiff_t>(outStart_);
  out.insert(out.end(), from, from + static_cast<std::ptrdiff_t>(2 * n));
  outStart_ += 2 * n;
  framesTaken_ += n;
  return n;
}

// --- ports ---

bool Gf1::IsWide(uint8_t index) {
  switch (index & 0x7F) {
    case 0x01: case 0x02: case 0x03: case 0x04: case 0x05:
    case 0x09: case 0x0A: case 0x0B: case 0x42: case 0x43:
      return true;
    default:
      return false;
  }
}

void Gf1::ResetChip() {
  for (Voice& v : voices_) v = Voice{};
  SetActiveVoices(kMinVoices);
  dramAddress_ = 0;
}

void Gf1::SetActiveVoices(uint32_t n) {
  n = std::clamp(n, kMinVoices, kVoices);
  if (n == activeVoices_) return;
  activeVoices_ = n;
  period_ = uint64_t{n} * kPitHz;
  if (rateMarks_.back().frame == framesFinished_)
    rateMarks_.back().voices = n;
  else
    rateMarks_.push_back({framesFinished_, n});
}

void Gf1::WriteRegister(uint8_t index, uint16_t value) {
  Voice& v = voices_[voiceSelect_ & 0x1F];
  const uint8_t hi = static_cast<uint8_t>(value >> 8);  // 8-bit registers take the high byte
  switch (index) {
    case 0x00:
      // The IRQ pending bit stays while the IRQ stays enabled; reading 8Fh clears it.
      v.control = static_cast<uint8_t>((hi & 0x7F) | ((hi & 0x20) ? (v.control & 0x80) : 0));
      break;
    case 0x01: v.frequency = value; break;
    case 0x02: v.start = (uint32_t{value & 0x1FFFu} << 16) | (v.start & 0xFFFF); break;
    case 0x03: v.start = (v.start & 0x1FFF0000) | (value & 0xFFE0u); break;
    case 0x04: v.end = (uint32_t{value & 0x1FFFu} << 16) | (v.end & 0xFFFF); break;
    case 0x05: v.end = (v.end & 0x1FFF0000) | (value & 0xFFE0u); break;
    case 0x06: v.rampRate = hi; break;
    case 0x07: v.rampStart = hi; break;
    case 0x08: v.rampEnd = hi; break;
    case 0x09: v.volume = static_cast<uint16_t>(value >> 4); break;
    case 0x0A: v.position = (uint32_t{value & 0x1FFFu} << 16) | (v.position & 0xFFFF); break;
    case 0x0B: v.position = (v.position & 0x1FFF0000) | value; break;
    case 0x0C: v.pan = hi & 0x0F; break;
    case 0x0D:
      if ((v.rampControl & 0x03) && !(hi & 0x03)) v.rampTick = 0;  // a ramp starts
      v.rampControl = static_cast<uint8_t>((hi & 0x7F) | ((hi & 0x20) ? (v.rampControl & 0x80) : 0));
      break;
    case 0x0E: SetActiveVoices((hi & 0x1Fu) + 1); break;  // the chip decodes bits 4-0
    case 0x43: dramAddress_ = (dramAddress_ & 0xF0000) | value; break;
    case 0x44: dramAddress_ = (uint32_t{hi & 0x0Fu} << 16) | (dramAddress_ & 0xFFFF); break;
    case 0x4C:
      if (!(hi & 1)) ResetChip();
      reset_ = hi & 0x07;
      break;
    case 0x42:  // DMA start address, kept in the slots of 40h (low) and 42h (high)
      global_[0x40] = static_cast<uint8_t>(value);
      global_[0x42] = hi;
      break;
    default:
      if (index < sizeof global_) global_[index] = hi;
      break;
  }
}

uint16_t Gf1::ReadRegister(uint8_t index) {
  const Voice& v = voices_[voiceSelect_ & 0x1F];
  auto byte = [](uint32_t b) { return static_cast<uint16_t>((b & 0xFF) << 8); };
  const uint8_t r = index < 0x8F ? static_cast<uint8_t>(index & 0x7F) : index;
  switch (r) {
    case 0x00: return byte(v.control);
    case 0x01: return v.frequency;
    case 0x02: return static_cast<uint16_t>(v.start >> 16);
    case 0x03: return static_cast<uint16_t>(v.start);
    case 0x04: return static_cast<uint16_t>(v.end >> 16);
    case 0x05: return static_cast<uint16_t>(v.end);
    case 0x06: return byte(v.rampRate);
    case 0x07: return byte(v.rampStart);
    case 0x08: return byte(v.rampEnd);
    case 0x09: return static_cast<uint16_t>(v.volume << 4);
    case 0x0A: return static_cast<uint16_t>(v.position >> 16);
    case 0x0B: return static_cast<uint16_t>(v.position);
    case 0x0C: return byte(v.pan);
    case 0x0D: return byte(v.rampControl);
    case 0x0E: return byte((activeVoices_ - 1) | 0xC0);
    case 0x43: return static_cast<uint16_t>(dramAddress_);
    case 0x44: return byte(dramAddress_ >> 16);
    case 0x4C: return byte(reset_);
    case 0x8F: {
      // The first voice with an IRQ pending; reading clears it there.
      for (uint32_t i = 0; i < kVoices; ++i) {
        Voice& p = voices_[i];
        const bool wave = (p.control & 0x80) != 0, ramp = (p.rampControl & 0x80) != 0;
        if (!wave && !ramp) continue;
        p.control &= 0x7F;
        p.rampControl &= 0x7F;
        return byte(i | (wave ? 0 : 0x80) | (ramp ? 0 : 0x40));
      }
      return byte(0xC0);
    }
    case 0x42: return static_cast<uint16_t>(global_[0x42] << 8 | global_[0x40]);
    default: return byte(r < sizeof global_ ? global_[r] : 0xFF);
  }
}

void Gf1::TimerStatus(Clock now) {
  // Timer 1 counts in 80 us units, timer 2 in 320 us units, from the count in 46h/47h up to 256.
  static constexpr uint64_t kUnitUs[2] = {80, 320};
  for (int t = 0; t < 2; ++t) {
    if (!(timerControl_ & (1 << t))) continue;
    const uint64_t units = 256 - global_[0x46 + t];
    const Clock period = std::max<Clock>(1, units * kUnitUs[t] * kPitHz / 1000000);
    if (now - timerStart_[t] < period) continue;
    timerStart_[t] += (now - timerStart_[t]) / period * period;
    if (!(timerControl_ & (0x40 >> t))) timerStatus_ |= static_cast<uint8_t>(0x40 >> t);
  }
}

// What a register access depends on: the selected voice, the whole card, or
// nothing that rendering changes.
void Gf1::CatchUpForRegister(bool write, Clock now) {
  if (reference_) return RunTo(now);
  const uint8_t index = registerSelect_;
  const uint8_t r = write || index >= 0x8F ? index : static_cast<uint8_t>(index & 0x7F);
  if (r <= 0x0D) {
    const uint32_t voice = voiceSelect_ & 0x1F;
    if (write || ReadMoves(voice, r, now)) VoiceTo(voice, now);
  } else if (r == 0x8F || (write && (r == 0x0E || r == 0x4C))) {
    RunTo(now);
  }
}

// Whether bringing the voice up to `now` could change what its register r
// reads: only a moving voice's position, a ramping voice's volume and ramp
// control, and the voice control at an end of the sample change by themselves.
bool Gf1::ReadMoves(uint32_t voice, uint8_t r, Clock now) const {
  if (voice >= activeVoices_ || !(reset_ & 1)) return false;  // not updated
  const Voice& v = voices_[voice];
  switch (r) {
    case 0x00:
      return !(v.control & 0x03) && DueBy(now) - voiceDone_[voice] > PlainSteps(v);
    case 0x09:
    case 0x0D:
      return !(v.rampControl & 0x03);
    case 0x0A:
    case 0x0B:
      return !(v.control & 0x03);
    default:
      return false;
  }
}

// A 16-bit write that leaves the voice as it is (the driver sets the pan and
// the frequency every tick) needs no catch-up and changes nothing.
bool Gf1::WriteKeeps(uint8_t index, uint16_t value) const {
  const Voice& v = voices_[voiceSelect_ & 0x1F];
  switch (index) {
    case 0x01: return value == v.frequency;
    case 0x0C: return ((value >> 8) & 0x0F) == v.pan;
    default: return false;
  }
}

// The ports in the order of the driver's traffic: selects, data, memory.
uint8_t Gf1::In8(uint16_t port) {
  const Clock now = seen_ = m_.Now();
  const uint16_t off = static_cast<uint16_t>(port - base_);
  if (off == 0x104 || off == 0x105) {
    CatchUpForRegister(false, now);
    return static_cast<uint8_t>(ReadRegister(registerSelect_) >> (off == 0x105 ? 8 : 0));
  }
  if (reference_ || off == 0x006) RunTo(now);
  switch (off) {
    case 0x107: return dram_[dramAddress_];
    case 0x102: return voiceSelect_;
    case 0x103: return registerSelect_;
    case 0x006: {
      TimerStatus(now);
      uint8_t s = 0;
      if ((timerStatus_ & 0x40) && (global_[0x45] & 0x04)) s |= 0x04;
      if ((timerStatus_ & 0x20) && (global_[0x45] & 0x08)) s |= 0x08;
      for (uint32_t i = 0; i < kVoices; ++i) {
        if (voices_[i].control & 0x80) s |= 0x20;
        if (voices_[i].rampControl & 0x80) s |= 0x40;
      }
      return s;
    }
    case 0x008:
      TimerStatus(now);
      return static_cast<uint8_t>(timerStatus_ | (timerStatus_ ? 0x80 : 0));
    default: return 0xFF;
  }
}

void Gf1::Out8(uint16_t port, uint8_t value) {
  const Clock now = seen_ = m_.Now();
  const uint16_t off = static_cast<uint16_t>(port - base_);
  if (off == 0x103 && !reference_) {
    registerSelect_ = value;
    return;
  }
  if (off == 0x102 && !reference_) {
    voiceSelect_ = value & 0x1F;
    return;
  }
  if (off == 0x105 && !reference_ && !IsWide(registerSelect_) && WriteKeeps(registerSelect_, static_cast<uint16_t>(value << 8)))
    return;
  if (off == 0x104 || off == 0x105)
    CatchUpForRegister(true, now);
  else if (reference_ || off == 0x000 || off == 0x107)
    RunTo(now);  // the mix's switches and the sample data concern every voice
  switch (off) {
    case 0x000: mixControl_ = value; break;
    case 0x008: timerSelect_ = value; break;
    case 0x009:
      if (timerSelect_ != 0x04) break;
      if (value & 0x80) {
        timerStatus_ = 0;
        break;
      }
      TimerStatus(now);
      for (int t = 0; t < 2; ++t)
        if ((value & (1 << t)) && !(timerControl_ & (1 << t))) timerStart_[t] = now;
      timerControl_ = value & 0x63;
      break;
    case 0x00B: latch_[(mixControl_ >> 6) & 1] = value; break;
    case 0x102: voiceSelect_ = value & 0x1F; break;
    case 0x103: registerSelect_ = value; break;
    case 0x104:
      if (IsWide(registerSelect_))
        WriteRegister(registerSelect_, static_cast<uint16_t>((ReadRegister(registerSelect_) & 0xFF00) | value));
      break;
    case 0x105:
      if (IsWide(registerSelect_))
        WriteRegister(registerSelect_,
                      static_cast<uint16_t>((value << 8) | (ReadRegister(registerSelect_) & 0xFF)));
      else
        WriteRegister(registerSelect_, static_cast<uint16_t>(value << 8));
      break;
    case 0x107:
      if (dramAddress_ < memoryBytes_) dram_[dramAddress_] = value;
      break;
    default: break;
  }
}

uint16_t Gf1::In16(uint16_t port) {
  if (port != base_ + 0x104) return PortDevice::In16(port);
  CatchUpForRegister(false, seen_ = m_.Now());
  return ReadRegister(registerSelect_);
}

void Gf1::Out16(uint16_t port, uint16_t value) {
  if (port != base_ + 0x104) {
    PortDevice::Out16(port, value);
    return;
  }
  seen_ = m_.Now();
  if (!reference_ && WriteKeeps(registerSelect_, value)) return;
  CatchUpForRegister(true, seen_);
  WriteRegister(registerSelect_, value);
}

}  // namespace platform

// The GF1's vector mixer: steady runs eight frames at a time, and the
// finished frames saturated eight at a time, on hosts whose CPU has AVX2.
// The output is the scalar mixer's, bit for bit.
#include "platform/gf1/gf1_mix.h"

#if HORIZON_GF1_AVX2
#include <immintrin.h>

namespace platform::gf1 {

namespace {

// One steady run of a voice, eight frames per Block.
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
[[gnu::target("avx2")]] void MixSteadyOf(const MixRows& mix, const uint8_t* dram, uint32_t base, uint32_t pos,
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

}  // namespace

void MixSteadyAvx2(bool wide, const MixRows& mix, const uint8_t* dram, uint32_t base, uint32_t pos, uint32_t step,
                   size_t n, int32_t gl, int32_t gr) {
  const uint32_t speed = std::min(step, 0u - step);
  if (wide) {
    if (speed <= 512) return MixSteadyOf<true, 1>(mix, dram, base, pos, step, n, gl, gr);
    if (speed <= 1024) return MixSteadyOf<true, 2>(mix, dram, base, pos, step, n, gl, gr);
    return MixSteadyOf<true, 0>(mix, dram, base, pos, step, n, gl, gr);
  }
  if (speed <= 512) return MixSteadyOf<false, 1>(mix, dram, base, pos, step, n, gl, gr);
  if (speed <= 1024) return MixSteadyOf<false, 2>(mix, dram, base, pos, step, n, gl, gr);
  return MixSteadyOf<false, 0>(mix, dram, base, pos, step, n, gl, gr);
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

}  // namespace platform::gf1
#endif

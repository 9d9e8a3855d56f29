// The GF1's voice-by-voice mixer: a voice brought up to date only when an
// access reads or changes it, mixed in runs between the events that change
// its gain or its way through memory, into the pending mix's rows.
#include "platform/gf1/gf1.h"

#include <algorithm>

#include "platform/gf1/gf1_mix.h"

namespace platform {

using namespace gf1;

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
  if (voice >= activeVoices_ || !(reset_ & kResetRun)) return;
  if (to > mixValid_ && !discard_) {
    for (size_t row = 0; row < 4; ++row)
      std::fill_n(mix_.data() + row * kWindow + mixValid_, to - mixValid_, int32_t{0});
    mixValid_ = to;
  }
  MixVoice(voices_[voice], from, to - from);
}

namespace {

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
    if (flat && vector && n >= 8) return MixSteadyAvx2(kWide, mix, dram, base, pos, step, n, gl, gr);
#endif
    if (flat) MixSteady<kWide, true>(mix, dram, base, pos, step, n, gl, gr);
    else MixSteady<kWide, false>(mix, dram, base, pos, step, n, gl, gr);
  } else {
    if (flat) MixRamp<kWide, true>(mix, dram, base, pos, step, n, volume, dv, attL, attR);
    else MixRamp<kWide, false>(mix, dram, base, pos, step, n, volume, dv, attL, attR);
  }
}

}  // namespace

// Steps a moving voice takes before one reaches an end of its sample.
uint64_t Gf1::PlainSteps(const Voice& v) {
  const uint32_t inc = v.frequency >> 1;
  if (!(v.control & kVoiceBackward)) return v.position >= v.end ? 0 : inc ? (v.end - v.position - 1) / inc : kUnbounded;
  return v.position <= v.start ? 0 : inc ? (v.position - v.start - 1) / inc : kUnbounded;
}

// One voice over a span, in runs: within a run the position moves in plain
// steps (no end is reached) and the volume stays or moves in plain ramp
// steps; the step that ends a run goes through StepVoice and StepRamp.
void Gf1::MixVoice(Voice& v, size_t from, size_t frames) {
  const MixRows mix = RowsOf(mix_.data(), kWindow) + from;
  const auto attL = static_cast<int32_t>(kPan[15 - v.pan]), attR = static_cast<int32_t>(kPan[v.pan]);
  if ((v.control & kVoiceHalted) && (v.rampControl & kRampHalted)) {
    // Neither the position nor the volume moves: one value for the whole span.
    if (v.volume == 0 || discard_) return;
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
  if (discard_ && frames != 0 && (v.rampControl & kRampHalted) && v.end > v.start &&
      (v.control & (kVoiceHalted | kVoiceLoop | kVoiceBidirectional | kVoiceBackward)) == kVoiceLoop) {
    // Unheard, looping forward and no ramp running: only the position moves,
    // so where it stands after the span is worked out at once instead of
    // loop by loop. Every pass over the end takes it back by the loop's
    // length modulo that length, so once it has passed the end it is the
    // point of the loop that the plain sum reaches modulo the length.
    uint64_t p = v.position + uint64_t{frames} * (v.frequency >> 1);
    if (p >= v.end) {
      p = v.start + (p - v.start) % (v.end - v.start);
      if (v.control & kVoiceWaveIrq) v.control |= kVoiceIrqPending;
    }
    v.position = static_cast<uint32_t>(p);
    return;
  }
  const uint8_t* dram = dram_.data();
  for (size_t f = 0; f < frames;) {
    uint64_t n = frames - f;
    const bool moving = !(v.control & kVoiceHalted);
    uint32_t step = 0;
    if (moving) {
      const uint32_t inc = v.frequency >> 1;
      step = v.control & kVoiceBackward ? 0u - inc : inc;
      const uint64_t plain = PlainSteps(v);
      if (plain < n) n = plain + 1;
    }
    const bool ramping = !(v.rampControl & kRampHalted);
    const uint32_t every = 1u << (3 * (v.rampRate >> 6));
    int32_t dv = 0;
    if (ramping && every == 1) {
      const int32_t inc = v.rampRate & 0x3F;
      const int32_t low = v.rampStart << 4, high = v.rampEnd << 4, vol = v.volume;
      uint64_t plain;
      if (v.rampControl & kRampDown) {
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
    if (discard_) {
      // Only the voice's way through the run: nothing is mixed.
    } else if (v.control & kVoice16Bit) {
      MixRunOf<true>(mix + f, dram, v.position, step, len, v.volume, dv, attL, attR, vector_);
    } else {
      MixRunOf<false>(mix + f, dram, v.position, step, len, v.volume, dv, attL, attR, vector_);
    }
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

}  // namespace platform

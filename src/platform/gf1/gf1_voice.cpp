// The GF1's reference renderer: every output frame made as the chip makes
// it, every active voice sampled, stepped and ramped in turn. The
// voice-by-voice mixer steps voices with the same StepVoice and StepRamp.
#include "platform/gf1/gf1.h"

#include "platform/gf1/gf1_mix.h"

namespace platform {

using namespace gf1;

// Pushes exactly one stereo frame per call, also in reset or when muted, so the frame count
// doesn't depend on the card's state.
void Gf1::RenderFrame() {
  int64_t left = 0, right = 0;
  if (reset_ & kResetRun) {
    for (uint32_t i = 0; i < activeVoices_; ++i) {
      Voice& v = voices_[i];
      if (v.volume != 0) {
        // A stopped voice still plays the sample point it holds.
        const int32_t s = SampleAt(v);
        const int32_t vol = v.volume;
        // Pan is subtracted from the volume before the kGain lookup turns the result into a
        // factor. A result of 0 or less would be no valid level and adds nothing. Left reads the
        // pan table mirrored, so pan must stay within 0 to 15.
        const int32_t l = vol - static_cast<int32_t>(kPan[15 - v.pan]);
        const int32_t r = vol - static_cast<int32_t>(kPan[v.pan]);
        if (l > 0) left += int64_t{s} * kGain[static_cast<uint32_t>(l)];
        if (r > 0) right += int64_t{s} * kGain[static_cast<uint32_t>(r)];
      }
      // Stepping comes after sampling, so the frame plays the position held on entry. Voices at
      // volume 0 step too, or their loops, ramps and interrupt flags would stall.
      StepVoice(v);
      StepRamp(v);
    }
  }
  const bool audible = Audible(reset_, mixControl_);
  if (audible)
    Push(Saturate((left + 0x8000) >> 16), Saturate((right + 0x8000) >> 16));
  else
    Push(0, 0);
}

int32_t Gf1::SampleAt(const Voice& v) const {
  // Positions carry 9 fraction bits: 1000 gives point 1 and fraction 488. The masks wrap the
  // neighbour of the last DRAM point to 0.
  const uint32_t a = (v.position >> 9) & (kDramSpace - 1);
  const int32_t frac = static_cast<int32_t>(v.position & 511);
  const uint32_t b = (a + 1) & (kDramSpace - 1);
  int32_t s0, s1;
  if (v.control & kVoice16Bit) {
    // 16-bit data: the address counts words inside its 256 KB bank.
    auto word = [this](uint32_t x) {
      // The bank bits stay and the low 17 bits double: 0x40003 reads bytes 0x40006 and 0x40007.
      // The neighbour of 0x1FFFF wraps to the start of its own bank.
      const uint32_t p = (x & 0xC0000) | ((x & 0x1FFFF) << 1);
      return static_cast<int32_t>(static_cast<int16_t>(dram_[p] | (dram_[p + 1] << 8)));
    };
    s0 = word(a);
    s1 = word(b);
  } else {
    // Scaled to the 16-bit range, so both widths share the interpolation and the gain.
    s0 = static_cast<int8_t>(dram_[a]) * 256;
    s1 = static_cast<int8_t>(dram_[b]) * 256;
  }
  return s0 + (((s1 - s0) * frac) >> 9);  // the chip interpolates between neighbouring points
}

void Gf1::StepVoice(Voice& v) {
  if (v.control & kVoiceHalted) return;
  const int64_t inc = v.frequency >> 1;  // 1/512 sample points per update
  const int64_t start = v.start, end = v.end;
  const int64_t len = end - start;
  int64_t pos = v.position;
  const bool loop = (v.control & kVoiceLoop) != 0, bidi = (v.control & kVoiceBidirectional) != 0;
  if (!(v.control & kVoiceBackward)) {
    pos += inc;
    if (pos >= end) {
      if (v.control & kVoiceWaveIrq) v.control |= kVoiceIrqPending;
      int64_t over = pos - end;
      if (loop && len > 0) {
        // The remainder handles steps longer than the loop. With start 1000, end 2000 and pos
        // 2300, over is 300: a plain loop goes on at 1300, a bidirectional one turns back at 1700.
        over %= len;
        if (bidi) {
          v.control |= kVoiceBackward;
          pos = end - over;
        } else {
          pos = start + over;
        }
      } else if (loop) {
        // An empty or reversed loop has no length to divide by, so the voice is pinned to its
        // start.
        pos = start;
      } else if (!(v.rampControl & kRampRollover)) {  // rollover lets the voice run on
        v.control |= kVoiceStopped;
        pos = end;
      }
    }
  } else {
    pos -= inc;
    // pos is signed 64-bit, so a step below address 0 goes negative and is caught here instead of
    // wrapping.
    if (pos <= start) {
      if (v.control & kVoiceWaveIrq) v.control |= kVoiceIrqPending;
      int64_t over = start - pos;
      if (loop && len > 0) {
        over %= len;
        if (bidi) {
          v.control &= static_cast<uint8_t>(~kVoiceBackward);
          pos = start + over;
        } else {
          pos = end - over;
        }
      } else if (loop) {
        pos = end;
      } else if (!(v.rampControl & kRampRollover)) {
        v.control |= kVoiceStopped;
        pos = start;
      }
    }
  }
  v.position = static_cast<uint32_t>(pos) & kAddressMask;
}

void Gf1::StepRamp(Voice& v) {
  if (v.rampControl & kRampHalted) return;
  // A rampRate of 0x85 has 2 in its top bits and 5 below: 5 volume steps every 64 updates.
  const uint32_t every = 1u << (3 * (v.rampRate >> 6));  // 1, 8, 64, 512 updates
  if (++v.rampTick < every) return;
  v.rampTick = 0;
  const int32_t inc = v.rampRate & 0x3F;
  const int32_t low = v.rampStart << 4, high = v.rampEnd << 4;
  const bool down = (v.rampControl & kRampDown) != 0;
  int32_t vol = v.volume + (down ? -inc : inc);
  if (down ? vol <= low : vol >= high) {
    if (v.rampControl & kRampIrq) v.rampControl |= kRampIrqPending;
    if (v.rampControl & kRampLoop) {
      if (v.rampControl & kRampBidirectional) {
        // A ramp drops its overshoot and continues exactly from the bound, whereas StepVoice
        // carries it over.
        v.rampControl ^= kRampDown;
        vol = down ? low : high;
      } else {
        vol = down ? high : low;
      }
    } else {
      v.rampControl |= kRampStopped;
      vol = down ? low : high;
    }
  }
  v.volume = static_cast<uint16_t>(std::clamp(vol, 0, 4095));
}

}  // namespace platform

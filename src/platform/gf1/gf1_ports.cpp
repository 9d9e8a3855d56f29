// The GF1's ports and registers: selects, data, sample memory, timers and
// the IRQ source, each access bringing up to date only what it concerns.
#include "platform/gf1/gf1.h"

#include <algorithm>

#include "platform/gf1/gf1_mix.h"

namespace platform {

using namespace gf1;

bool Gf1::IsWide(uint8_t index) {
  switch (index & 0x7F) {
    case 0x01: case 0x02: case 0x03: case 0x04: case 0x05:
    case 0x09: case 0x0A: case 0x0B: case 0x42: case 0x43:
      return true;
    default:
      return false;
  }
}

void Gf1::WriteRegister(uint8_t index, uint16_t value) {
  Voice& v = voices_[voiceSelect_ & 0x1F];
  const uint8_t hi = static_cast<uint8_t>(value >> 8);  // 8-bit registers take the high byte
  switch (index) {
    case 0x00:
      // The IRQ pending bit stays while the IRQ stays enabled; reading 8Fh clears it.
      v.control = static_cast<uint8_t>((hi & ~kVoiceIrqPending) | ((hi & kVoiceWaveIrq) ? (v.control & kVoiceIrqPending) : 0));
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
      if ((v.rampControl & kRampHalted) && !(hi & kRampHalted)) v.rampTick = 0;  // a ramp starts
      v.rampControl = static_cast<uint8_t>((hi & ~kRampIrqPending) | ((hi & kRampIrq) ? (v.rampControl & kRampIrqPending) : 0));
      break;
    case 0x0E: SetActiveVoices((hi & 0x1Fu) + 1); break;  // the chip decodes bits 4-0
    case 0x43: dramAddress_ = (dramAddress_ & 0xF0000) | value; break;
    case 0x44: dramAddress_ = (uint32_t{hi & 0x0Fu} << 16) | (dramAddress_ & 0xFFFF); break;
    case 0x4C:
      if (!(hi & kResetRun)) ResetChip();
      reset_ = hi & kResetBits;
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
        const bool wave = (p.control & kVoiceIrqPending) != 0, ramp = (p.rampControl & kRampIrqPending) != 0;
        if (!wave && !ramp) continue;
        p.control &= static_cast<uint8_t>(~kVoiceIrqPending);
        p.rampControl &= static_cast<uint8_t>(~kRampIrqPending);
        return byte(i | (wave ? 0 : kSourceNoWave) | (ramp ? 0 : kSourceNoRamp));
      }
      return byte(kSourceNoWave | kSourceNoRamp);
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

// Whether bringing the voice up to `now` could change what its register r
// reads: only a moving voice's position, a ramping voice's volume and ramp
// control, and the voice control at an end of the sample change by themselves.
inline bool Gf1::ReadMoves(uint32_t voice, uint8_t r, Clock now) const {
  if (voice >= activeVoices_ || !(reset_ & kResetRun)) return false;  // not updated
  const Voice& v = voices_[voice];
  switch (r) {
    case 0x00:
      return !(v.control & kVoiceHalted) && DueBy(now) - voiceDone_[voice] > PlainSteps(v);
    case 0x09:
    case 0x0D:
      return !(v.rampControl & kRampHalted);
    case 0x0A:
    case 0x0B:
      return !(v.control & kVoiceHalted);
    default:
      return false;
  }
}

// What a register access depends on: the selected voice, the whole card, or
// nothing that rendering changes.
inline void Gf1::CatchUpForRegister(bool write, Clock now) {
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

// A write to the sample memory changes what a voice reads from it from now
// on: the voices that can be heard are brought up to date first. A voice at
// volume 0 with no ramp running adds nothing whatever it reads, and where
// nobody takes the output nothing read matters.
void Gf1::CatchUpForMemory(Clock now) {
  if (discard_) return;
  for (uint32_t i = 0; i < activeVoices_; ++i) {
    const Voice& v = voices_[i];
    if (v.volume != 0 || !(v.rampControl & kRampHalted)) VoiceTo(i, now);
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
// The commonest accesses (the memory reads of the driver's delay, the
// selects) are answered before anything else, in a few instructions; the
// rest go on in InOther and OutOther.
uint8_t Gf1::In8(uint16_t port) {
  const Clock now = seen_ = m_.Now();
  const uint16_t off = static_cast<uint16_t>(port - base_);
  if (off == 0x107 && !reference_) return dram_[dramAddress_];
  return InOther(off, now);
}

uint8_t Gf1::InOther(uint16_t off, Clock now) {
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
      if ((timerStatus_ & kTimer1Expired) && (global_[0x45] & kTimer1IrqOn)) s |= kStatusTimer1;
      if ((timerStatus_ & kTimer2Expired) && (global_[0x45] & kTimer2IrqOn)) s |= kStatusTimer2;
      for (uint32_t i = 0; i < kVoices; ++i) {
        if (voices_[i].control & kVoiceIrqPending) s |= kStatusWave;
        if (voices_[i].rampControl & kRampIrqPending) s |= kStatusRamp;
      }
      return s;
    }
    case 0x008:
      TimerStatus(now);
      return static_cast<uint8_t>(timerStatus_ | (timerStatus_ ? kTimerAny : 0));
    default: return 0xFF;
  }
}

void Gf1::Out8(uint16_t port, uint8_t value) {
  const Clock now = seen_ = m_.Now();
  const uint16_t off = static_cast<uint16_t>(port - base_);
  if (!reference_) {
    if (off == 0x103) {
      registerSelect_ = value;
      return;
    }
    if (off == 0x102) {
      voiceSelect_ = value & 0x1F;
      return;
    }
    if (off == 0x107 && discard_) {  // no voice needs bringing up to date first (CatchUpForMemory)
      if (dramAddress_ < memoryBytes_) dram_[dramAddress_] = value;
      return;
    }
  }
  OutOther(off, value, now);
}

void Gf1::OutOther(uint16_t off, uint8_t value, Clock now) {
  if (off == 0x105 && !reference_ && !IsWide(registerSelect_) && WriteKeeps(registerSelect_, static_cast<uint16_t>(value << 8)))
    return;
  if (off == 0x104 || off == 0x105)
    CatchUpForRegister(true, now);
  else if (off == 0x107 && !reference_)
    CatchUpForMemory(now);
  else if (reference_ || off == 0x000)
    RunTo(now);  // the mix's switches concern every voice
  switch (off) {
    case 0x000: mixControl_ = value; break;
    case 0x008: timerSelect_ = value; break;
    case 0x009:
      if (timerSelect_ != 0x04) break;
      if (value & kTimerClear) {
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
  if (!reference_ && registerSelect_ == 0x43) {  // the upload's address of every byte: no voice concerned
    dramAddress_ = (dramAddress_ & 0xF0000) | value;
    return;
  }
  if (!reference_ && WriteKeeps(registerSelect_, value)) return;
  CatchUpForRegister(true, seen_);
  WriteRegister(registerSelect_, value);
}

}  // namespace platform

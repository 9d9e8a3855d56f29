// The GF1 driver: programmed port I/O with polling, no DMA and no card IRQ.
// Channel c of the song owns card voice c.
//
//   port     use
//   B+000h   mix control: 0 line in off, 1 line out off, 3 latches on
//   B+102h   voice select
//   B+103h   register select (a register is read as its number + 80h)
//   B+104h   data, 16-bit
//   B+105h   data, 8-bit (the high byte)
//   B+107h   sample memory data
#include "music/gus_driver.h"

#include "music/player.h"
#include "pc/pc.h"

namespace music {
namespace {

constexpr uint16_t kMixControl = 0x000;
constexpr uint16_t kVoiceSelect = 0x102;
constexpr uint16_t kRegisterSelect = 0x103;
constexpr uint16_t kData16 = 0x104;
constexpr uint16_t kData8 = 0x105;
constexpr uint16_t kDramData = 0x107;

constexpr uint8_t kVoiceControl = 0x00;   // 0 stopped, 1 stop, 2-4 mode, 6 direction
constexpr uint8_t kFrequency = 0x01;
constexpr uint8_t kLoopStart = 0x02;      // and 03h
constexpr uint8_t kEnd = 0x04;            // and 05h
constexpr uint8_t kRampRate = 0x06;
constexpr uint8_t kRampStart = 0x07;      // bits 15-8 of the lower bound
constexpr uint8_t kRampEnd = 0x08;        // bits 15-8 of the upper bound
constexpr uint8_t kVolume = 0x09;
constexpr uint8_t kAddress = 0x0A;        // and 0Bh
constexpr uint8_t kPan = 0x0C;
constexpr uint8_t kRampControl = 0x0D;    // 0 stopped, 1 stop, 6 down
constexpr uint8_t kActiveVoices = 0x0E;
constexpr uint8_t kDramLow = 0x43;
constexpr uint8_t kDramHigh = 0x44;
constexpr uint8_t kReset = 0x4C;
constexpr uint8_t kRead = 0x80;

constexpr uint8_t kStopped = 0x01;
constexpr uint8_t kStop = 0x03;
constexpr uint8_t kDown = 0x40;

// The card's base port, taken from the player record as an operation starts
// (there is one player, so a nested operation takes the same value).
uint16_t gBase = 0;

// False when there is no card, and the operation does nothing.
bool Begin() {
  const uint32_t port = Player().gusPort;
  gBase = static_cast<uint16_t>(port);
  return port != 0;
}

uint16_t Port(uint16_t offset) { return static_cast<uint16_t>(gBase + offset); }

void SelectVoice(uint32_t voice) { pc::outp(Port(kVoiceSelect), static_cast<uint8_t>(voice)); }
void SelectRegister(uint8_t r) { pc::outp(Port(kRegisterSelect), r); }

// Gives the card time to take a write: seven reads of the memory data port.
void Delay() {
  for (int i = 0; i < 7; ++i) pc::inp(Port(kDramData));
}

void Write8(uint8_t r, uint8_t value) {
  SelectRegister(r);
  pc::outp(Port(kData8), value);
}

// Voice and ramp control are written twice, with the delay between.
void Write8Twice(uint8_t r, uint8_t value) {
  Write8(r, value);
  Delay();
  pc::outp(Port(kData8), value);
}

void Write16(uint8_t r, uint16_t value) {
  SelectRegister(r);
  pc::outpw(Port(kData16), value);
}

uint8_t Read8(uint8_t r) {
  SelectRegister(r);
  return pc::inp(Port(kData8));
}

uint16_t Read16(uint8_t r) {
  SelectRegister(r);
  return pc::inpw(Port(kData16));
}

// A card address into a register pair: A19-A7 into r, A6-A0 into bits 15-9 of r + 1.
void WriteAddress(uint8_t r, uint32_t address) {
  Write16(r, static_cast<uint16_t>((address >> 7) & 0x1FFF));
  Write16(static_cast<uint8_t>(r + 1), static_cast<uint16_t>((address << 9) & 0xFFFF));
}

}  // namespace

void ResetVoices(uint32_t n) {
  if (!Begin()) return;
  PlayerState& s = Player();
  if (n < 14) n = 14;
  s.voiceCount = n;
  Write8(kReset, 0);
  Delay();
  Delay();
  Write8(kReset, 1);
  Delay();
  Delay();
  Write8(kActiveVoices, static_cast<uint8_t>((n - 1) | 0xC0));
  for (uint32_t v = 0; v < 32; ++v) {
    SelectVoice(v);
    Write16(kVolume, 0);
    Write8Twice(kVoiceControl, kStop);
    Write8Twice(kRampControl, kStop);
    Write8(kRampRate, 0x3F);
    Delay();
  }
  Write8(kReset, 7);
  SelectVoice(0);
  pc::outp(Port(kMixControl), 8);
}

void UploadSamples(uint32_t block, uint32_t bytes) {
  if (!Begin()) return;
  // A card left with these three values already holds the samples.
  if (pc::inp(Port(kRegisterSelect)) == 0x45 && pc::inp(Port(kVoiceSelect)) == 0x1E &&
      pc::inp(Port(kDramData)) == 0x2A)
    return;
  const uint8_t* data = pc::Ptr(block);
  const uint32_t blocks = bytes / 16;  // a remainder under 16 bytes stays behind
  uint32_t a = 0;
  for (uint32_t b = 0; b < blocks; ++b) {
    // The address registers and the data port are one unit for a block.
    const uint32_t flags = pc::SaveFlags();
    pc::cli();
    Write8(kDramHigh, static_cast<uint8_t>(a >> 16));
    SelectRegister(kDramLow);
    for (int i = 0; i < 16; ++i) {
      pc::outpw(Port(kData16), static_cast<uint16_t>(a));
      pc::outp(Port(kDramData), data[a]);
      ++a;
    }
    pc::RestoreFlags(flags);
  }
}

void RampVoiceDown() {
  if (!Begin()) return;
  Write8(kRampStart, 0x04);
  Write8(kRampEnd, 0xFC);
  Write8Twice(kRampControl, kDown);
}

void SetVoiceVolume(uint16_t target) {
  if (!Begin()) return;
  const uint16_t current = Read16(kRead | kVolume);
  uint32_t low = target, high = current;
  uint8_t direction = kDown;
  if (current <= target) {
    low = current;
    high = target;
    direction = 0;
  }
  if (high - low == 0) return;
  if (high - low < 0x1000) {
    Write16(kVolume, target);
    return;
  }
  if (low < 0x1000) low = 0x1000;
  if (high > 0xFC00) high = 0xFC00;
  Write8(kRampStart, static_cast<uint8_t>(low >> 8));
  Write8(kRampEnd, static_cast<uint8_t>(high >> 8));
  Write8Twice(kRampControl, direction);
}

void UpdateVoices() {
  if (!Begin()) return;
  PlayerState& s = Player();
  const uint32_t channels = s.header.channelCount;

  for (uint32_t c = 0; c < channels; ++c) {
    ChannelState& ch = s.channels[c];
    if (ch.active != 1 || ch.restart != 1) continue;
    SelectVoice(c);
    Write8Twice(kVoiceControl, static_cast<uint8_t>(ch.mode | kStop));
    RampVoiceDown();
    ch.restart = 0;
  }

  // Waits for every ramp to end. A port without a working card would hold
  // the tick here forever, so the pass gives up after kRampWaitReads reads
  // beyond the first of each voice; the ramps run side by side, so a card
  // that answers is done within that.
  uint32_t budget = kRampWaitReads;
  for (uint32_t c = 0; c < channels; ++c) {
    SelectVoice(c);
    while (!(Read8(kRead | kRampControl) & kStopped) && budget != 0) --budget;
  }

  for (uint32_t c = 0; c < channels; ++c) {
    ChannelState& ch = s.channels[c];
    SelectVoice(c);
    if (ch.active == 0) {
      RampVoiceDown();
    } else {
      if (ch.newSample == 1) {
        WriteAddress(kLoopStart, ch.loopStart);
        WriteAddress(kEnd, ch.end);
      }
      if (ch.startOffset != -1) {
        uint32_t p = ch.start + static_cast<uint32_t>(ch.startOffset);
        if (p >= ch.end) p = ch.end - 1;
        WriteAddress(kAddress, p);
        // The voice starts, keeping its current direction bit.
        Write8(kVoiceControl, static_cast<uint8_t>((Read8(kRead | kVoiceControl) & 0x40) | ch.mode));
      }
      if (Read8(kRead | kVoiceControl) & kStopped) {  // the sample has ended by itself
        RampVoiceDown();
      } else {
        Write8(kPan, ch.gusPan);
        Write16(kFrequency, ch.gusFrequency);
        SetVoiceVolume(ch.gusVolume);
      }
    }
    ch.newSample = 0;
    ch.startOffset = -1;
  }
}

}  // namespace music

// The MXM module file as the player reads it. All numbers little-endian;
// file offsets count from the first byte of the file.
#pragma once
#include <cstdint>

namespace music {

#pragma pack(push, 1)

// At file offset 0.
struct MxmHeader {
  uint8_t magic[4];           // 0x000 "MXM" and a zero byte
  uint32_t songLength;        // 0x004 positions of the order table in use, 1..256
  uint32_t restartPosition;   // 0x008 where the song goes on past its last position
  uint32_t channelCount;      // 0x00C 1..32
  uint32_t unused010;         // 0x010
  uint32_t instrumentCount;   // 0x014 at most 128; instruments are numbered from 1
  uint8_t initialSpeed;       // 0x018 ticks per row
  uint8_t initialTempo;       // 0x019 beats per minute
  uint8_t flags;              // 0x01A kFlag* below
  uint8_t unused01B;          // 0x01B
  uint32_t sampleOffset;      // 0x01C file offset of the sample data block
  uint32_t sampleBytes8;      // 0x020 size of its 8-bit part, bytes
  uint32_t sampleWords16;     // 0x024 size of its 16-bit part, 16-bit words
  int32_t lowestPeriod;       // 0x028 clamp of arpeggio and extra-fine slides
  int32_t highestPeriod;      // 0x02C
  uint8_t initialPan[32];     // 0x030 0 = far left .. 255 = far right
  uint8_t orders[256];        // 0x050 pattern number of each song position
  uint32_t instruments[128];  // 0x150 file offsets of instruments 1..128 (linear addresses in the player's copy)
  uint32_t patterns[256];     // 0x350 file offsets of patterns 0..255 (linear addresses in the player's copy)
};

// At the offset the header gives for its number; the packed rows follow the count.
struct MxmPattern {
  uint32_t rowCount;
};

struct MxmEnvelopePoint {
  uint16_t length;  // ticks from this point to the next
  uint16_t value;   // 0..64
};

struct MxmSample {
  uint8_t start[3];      // 0x0 card address (voice register form, 16-bit samples included)
  uint8_t loopStart[3];  // 0x3
  uint8_t end[3];        // 0x6 loop end, or the end of a sample without loop
  uint8_t mode;          // 0x9 voice control value: bit 2 16-bit, bit 3 loop, bit 4 bidirectional
  uint8_t volume;        // 0xA default volume 0..64
  uint8_t pan;           // 0xB default panning 0..255
  int16_t pitchOffset;   // 0xC 1/256 semitone: relative note * 256 + fine tune
  uint16_t unused0E;     // 0xE
};

struct MxmInstrument {
  uint32_t sampleCount;                 // 0x000
  uint8_t sampleMap[96];                // 0x004 0-based sample number of notes 1..96
  uint16_t fadeoutStep;                 // 0x064 taken off the fade-out level (full 0x8000) per tick after key off
  uint32_t unused066;                   // 0x066
  uint8_t volLastPoint;                 // 0x06A 0 = no envelope (point 0 holds the constant level)
  uint8_t volSustainPoint;              // 0x06B
  uint8_t volLoopStart;                 // 0x06C
  uint8_t volLoopEnd;                   // 0x06D
  MxmEnvelopePoint volEnvelope[12];     // 0x06E
  uint8_t panLastPoint;                 // 0x09E
  uint8_t unused09F[3];                 // 0x09F
  MxmEnvelopePoint panEnvelope[12];     // 0x0A2
  uint8_t unused0D2[46];                // 0x0D2
  // 0x100: sampleCount MxmSample headers
};

#pragma pack(pop)

static_assert(sizeof(MxmHeader) == 1872);
static_assert(sizeof(MxmSample) == 16);
static_assert(sizeof(MxmInstrument) == 0x100);

inline constexpr uint8_t kFlagLinearPitch = 0x01;  // clear: period pitch
inline constexpr uint8_t kFlagKeepPanning = 0x02;  // a new instrument leaves the channel's panning alone
inline constexpr uint8_t kFlagDeltaCoded = 0x04;   // the sample data are delta-coded

// Undoes the delta coding of a sample block in place: running sums, modulo 256
// and 65536, through each whole part of the block.
inline void DecodeDeltas(uint8_t* block, uint32_t bytes8, uint32_t words16) {
  uint8_t running8 = 0;
  for (uint32_t i = 0; i < bytes8; ++i) block[i] = running8 = static_cast<uint8_t>(running8 + block[i]);
  uint8_t* words = block + bytes8;
  uint16_t running16 = 0;
  for (uint32_t i = 0; i < words16; ++i) {
    const uint16_t w = static_cast<uint16_t>(words[2 * i] | (words[2 * i + 1] << 8));
    running16 = static_cast<uint16_t>(running16 + w);
    words[2 * i] = static_cast<uint8_t>(running16);
    words[2 * i + 1] = static_cast<uint8_t>(running16 >> 8);
  }
}

inline constexpr uint8_t kModeSixteenBit = 0x04;   // voice control bit 2

inline constexpr uint32_t kMaxEnvelopePoints = 12;
inline constexpr uint8_t kNoteKeyOff = 97;

inline constexpr uint32_t Address24(const uint8_t (&a)[3]) {
  return uint32_t{a[0]} | (uint32_t{a[1]} << 8) | (uint32_t{a[2]} << 16);
}

// Byte address in the card's memory of a voice register address: 16-bit
// voices address words within a 256 KB bank.
inline constexpr uint32_t CardByteAddress(uint32_t address, uint8_t mode) {
  if (mode & kModeSixteenBit) return (address & 0xC0000u) | ((address & 0x1FFFFu) << 1);
  return address;
}

inline const MxmSample* SamplesOf(const MxmInstrument* ins) {
  return reinterpret_cast<const MxmSample*>(reinterpret_cast<const uint8_t*>(ins) + sizeof(MxmInstrument));
}

}  // namespace music

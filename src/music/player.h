// The music player's state record and its inner routines. PlayerState lies
// at the start of the work area handed to LoadModule; one static slot holds
// its linear address, so there is exactly one player. Addresses inside the
// record are 32-bit linear addresses of the virtual PC, as on the DOS machine.
#pragma once
#include <cstdint>

#include "music/mxm_format.h"

namespace music {

#pragma pack(push, 1)

struct ChannelState {
  uint8_t active;            // 1 once a note has been started
  uint32_t start;            // card address of the sample's start (24 bits used)
  uint32_t end;              // card address of the sample's end
  uint32_t loopStart;        // card address of the loop start
  uint8_t mode;              // voice mode of the sample
  uint8_t restart;           // 1: stop the voice and ramp it down before the new note
  uint8_t newSample;         // 1: the three addresses are to be written to the voice
  int32_t startOffset;       // from start, where the voice is to start; -1 = no start pending
  uint16_t gusFrequency;     // frequency control value for the card
  uint16_t gusVolume;        // logarithmic volume for the card
  uint8_t gusPan;            // 0..15
  uint8_t volume;            // 0..64, base value
  uint8_t volumeEff;         // 0..64, this tick's value
  uint8_t pan;               // 0..255, base value
  uint8_t panEff;            // 0..255, this tick's value
  int32_t period;            // pitch value (linear: 1/256 semitone; else period), base
  int32_t periodEff;         // this tick's value
  uint8_t instrument;        // current instrument number, 0 = none yet
  uint32_t instrumentRecord; // linear address of the MxmInstrument whose envelopes apply; 0 = none
  int16_t pitchOffset;       // of the current sample, 1/256 semitone
  uint8_t keyOn;             // 1 while the note is held
  uint16_t fadeout;          // fade-out level, 0x8000 = full
  uint32_t volEnvPoint;
  uint16_t volEnvTick;       // ticks since volEnvPoint
  uint32_t panEnvPoint;
  uint16_t panEnvTick;
  uint8_t sampleVolume;      // default volume of the last sample started with an instrument number
  uint8_t samplePan;
  uint8_t effect;            // command whose tick handler runs; 0xFF = none
  uint8_t volCommand;        // high nibble of the last volume byte of an event here
  int32_t portaTarget;       // target period of tone portamento
  int32_t portaSpeed;        // its step per tick
  uint8_t volSlideMem;       // 0x05, 0x06, 0x0A
  uint8_t globalSlideMem;    // 0x11
  uint8_t volColParam;       // low nibble of the last volume-column slide
  uint8_t panSlideMem;       // 0x19
  uint8_t fineUpMem;         // 0x2E
  uint8_t fineDownMem;       // 0x2F
  uint8_t xfineUpMem;        // 0x21, X = 1
  uint8_t xfineDownMem;      // 0x21, X = 2
  uint8_t arpStep;           // 0..2
  uint8_t arpOffsets[3];     // semitones: 0, high nibble, low nibble
  uint8_t retrigCount;
  uint8_t retrigInterval;
  uint8_t retrigVolume;
  uint8_t offsetMem;         // 0x09
};

struct FarAddress {
  uint32_t offset;
  uint16_t selector;
};

struct PlayerState {
  uint8_t globalVolume;      // 0..64
  uint8_t masterVolume;      // 0..64
  uint8_t tick;              // within the current row
  uint8_t speed;             // ticks per row
  uint8_t rowStart;          // 1 during the first tick of a row
  uint32_t row;
  uint32_t patternCursor;    // linear address of the read position in the current pattern
  uint32_t patternRows;
  uint32_t order;            // song position
  int32_t nextOrder;         // position to go to at the next row boundary; -1 = none
  uint32_t nextRow;          // row at which the next pattern starts
  uint8_t patternDelay;      // rows still to repeat
  uint8_t evNote, evInstrument, evVolume, evEffect, evParam;  // the event being processed
  FarAddress oldTimerHandler;
  FarAddress savedStack;     // interrupted stack while a tick runs
  uint32_t chainCounts;      // PIT counts not yet passed on to the previous handler
  uint32_t periodCounts;     // PIT counts of the interrupt period now running
  uint32_t clockBase;        // PIT counts of all finished periods, plus the start offset
  uint32_t inTick;           // 1 while a tick runs
  uint32_t tickCounts;       // PIT counts per tick
  uint32_t countsToTick;     // PIT counts left until the next tick
  uint16_t dataSelector;
  uint32_t maxCounts;        // longest interrupt period, PIT counts
  uint32_t gusPort;          // 0 = no card
  uint32_t voiceCount;       // active card voices
  uint8_t evPorta;           // the event is a tone portamento
  uint8_t evKeyOff;          // the event releases the note
  MxmHeader header;          // the module's header, its 384 offsets turned into linear addresses
  uint16_t volumeTable[257]; // linear volume -> the card's logarithmic volume
  ChannelState channels[32];
  uint8_t interruptStack[1024];
};

#pragma pack(pop)

inline constexpr uint32_t kPlayerAreaBytes = 16384;  // cleared by LoadModule
static_assert(sizeof(PlayerState) <= kPlayerAreaBytes, "the record with its stack fits the cleared area");

inline constexpr uint32_t kTickCountsBase = 2983615;  // PIT counts per tick at 1 beat per minute
inline constexpr uint32_t kMaxChannels = 32;

// Linear address of the one PlayerState (0 before the first LoadModule).
extern uint32_t gPlayerSlot;
// The record through the static slot.
PlayerState& Player();

// One tick of the song; TimerInterrupt runs it after UpdateVoices.
void SequencerTick();
// Note and instrument part of the event in the record's ev* fields.
void TriggerEvent(ChannelState& ch);
// 0..64.
void SetMasterVolume(uint8_t volume);
// ~6848 * 2^(-x/3072), x taken modulo 65536 as a signed 16-bit value.
uint32_t PitchFactor(int32_t x);
// Period of note 1..96 with a sample's pitch offset, in the module's pitch mode.
int32_t NotePeriod(const PlayerState& s, uint32_t note, int16_t pitchOffset);
// The four tables of PitchFactor, by nibble from the lowest.
extern const uint32_t kPitchTable[4][16];

// The timer interrupt, installed on vector 8 by StartMusic.
void TimerInterrupt();

// Called after every tick's SequencerTick, inside the interrupt; null in the
// demo. mxmtool's trace prints the channel records from here.
inline void (*gTickObserver)() = nullptr;

}  // namespace music

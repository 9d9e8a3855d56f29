// An XM module in memory, as FastTracker 2's format stores it, with the
// sample data decoded. Read by xm_reader, written by xm_writer, turned into
// the player's format by mxm_writer.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace xm {

constexpr int kMaxChannels = 32;      // what the format's players accept
constexpr int kMaxInstruments = 128;
constexpr int kMaxPatterns = 256;
constexpr int kMaxEnvelopePoints = 12;
constexpr uint8_t kKeyOff = 97;       // note value of a key off

struct EnvelopePoint {
  uint16_t tick = 0;   // ticks from the envelope's start
  uint16_t value = 0;  // 0..64
};

struct Envelope {
  enum : uint8_t { kOn = 1, kSustain = 2, kLoop = 4 };
  std::array<EnvelopePoint, kMaxEnvelopePoints> points{};
  uint8_t count = 0;  // points in use
  uint8_t sustain = 0, loopStart = 0, loopEnd = 0;
  uint8_t flags = 0;  // kOn | kSustain | kLoop
  bool on() const { return (flags & kOn) && count > 0; }
};

struct Sample {
  enum : uint8_t { kLoopNone = 0, kLoopForward = 1, kLoopPingPong = 2, k16Bit = 0x10 };
  std::string name;
  uint32_t loopStart = 0;   // in sample points
  uint32_t loopLength = 0;  // in sample points; 0 = no loop
  uint8_t volume = 64;      // 0..64
  int8_t finetune = 0;      // 1/128 semitone
  uint8_t type = 0;         // loop kind in bits 0-1, k16Bit
  uint8_t panning = 128;    // 0..255
  int8_t relativeNote = 0;  // semitones
  std::vector<int16_t> data;  // decoded points; -128..127 for 8-bit samples

  bool is16() const { return type & k16Bit; }
  uint8_t loopKind() const { return type & 3; }
};

struct Instrument {
  std::string name;
  uint8_t type = 0;
  std::array<uint8_t, 96> sampleMap{};  // sample number for notes 1..96
  Envelope volume, panning;
  uint8_t vibratoType = 0, vibratoSweep = 0, vibratoDepth = 0, vibratoRate = 0;
  uint16_t fadeout = 0;  // subtracted from 32768 per tick after key off
  std::vector<Sample> samples;
};

struct Cell {
  uint8_t note = 0;        // 0 none, 1..96 C-0..B-7, 97 key off
  uint8_t instrument = 0;  // 0 none, 1..128
  uint8_t volume = 0;      // volume column byte
  uint8_t effect = 0;      // 0..35: 0-9 then A-Z
  uint8_t param = 0;
  bool empty() const { return !note && !instrument && !volume && !effect && !param; }
};

struct Pattern {
  uint16_t rows = 64;       // 1..256
  std::vector<Cell> cells;  // rows x channels, row-major
};

struct Module {
  enum : uint16_t { kLinear = 1 };
  std::string name;
  std::string tracker = "FastTracker v2.00";
  uint16_t version = 0x0104;
  uint16_t songLength = 1;
  uint16_t restart = 0;
  uint16_t channels = 4;
  uint16_t flags = kLinear;
  uint16_t speed = 6;    // ticks per row
  uint16_t tempo = 125;  // beats per minute
  std::array<uint8_t, 256> orders{};
  std::vector<Pattern> patterns;
  std::vector<Instrument> instruments;

  Cell& at(int pattern, int row, int channel) {
    return patterns[pattern].cells[static_cast<size_t>(row) * channels + channel];
  }
  const Cell& at(int pattern, int row, int channel) const {
    return patterns[pattern].cells[static_cast<size_t>(row) * channels + channel];
  }
};

// Calls visit(order, pattern, row, channel, cell) for every cell the order
// list plays, in song order (entries naming a missing pattern play nothing).
template <typename Visit>
void ForEachPlayedCell(const Module& m, Visit visit) {
  for (int k = 0; k < m.songLength; ++k) {
    const int p = m.orders[k];
    if (p >= static_cast<int>(m.patterns.size())) continue;
    for (int r = 0; r < m.patterns[p].rows; ++r)
      for (int c = 0; c < m.channels; ++c) visit(k, p, r, c, m.at(p, r, c));
  }
}

// Effect letters as trackers show them: 0..9, A..Z.
inline char EffectLetter(uint8_t effect) {
  return effect < 10 ? static_cast<char>('0' + effect)
                     : effect < 36 ? static_cast<char>('A' + effect - 10) : '?';
}

}  // namespace xm

// Builds small MXM modules in code for tests, benchmarks and fuzz seeds.
//
//   mxmtest::Module m;                       // 4 channels, speed 6, tempo 125, linear pitch
//   m.instruments.push_back(mxmtest::Instrument::Simple(0, 1000));
//   m.patterns.push_back(mxmtest::Pattern(4).At(0, mxmtest::Ev(0).Note(49, 1).Fx(0x0F, 3)));
//   m.orders = {0};
//   std::vector<uint8_t> file = m.Build();
//
// Layout of a built file: header, patterns, instruments, sample data; the
// offsets of each piece are in Module::Layout after Build().
#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace mxmtest {

// Element by element: GCC 12 warns falsely on range inserts of byte vectors.
inline void AppendBytes(std::vector<uint8_t>& out, const std::vector<uint8_t>& more) {
  out.reserve(out.size() + more.size());
  for (uint8_t b : more) out.push_back(b);
}

// An unset optional leaves its bytes out of the packed event. The instrument is written only along
// with a note and the param only along with an effect, so setting either field alone adds nothing.
struct Ev {
  uint8_t channel = 0;
  std::optional<uint8_t> note, instrument, volume, effect, param;

  explicit Ev(uint8_t ch) : channel(ch) {}
  Ev& Note(uint8_t n, uint8_t ins = 0) { note = n; instrument = ins; return *this; }
  Ev& Vol(uint8_t v) { volume = v; return *this; }
  Ev& Fx(uint8_t e, uint8_t p) { effect = e; param = p; return *this; }

  // The first byte holds the channel in its low five bits and flags for what follows.
  // Ev(2).Note(49, 1).Fx(0x0F, 3) gives 2 | 0x20 | 0x80 = 0xA2, then 49, 1, 0x0F, 3.
  void Append(std::vector<uint8_t>& out) const {
    // The mask keeps the channel out of the flag bits; channel 33 is therefore written as channel
    // 1.
    uint8_t d = static_cast<uint8_t>(channel & 0x1F);
    if (note) d |= 0x20;
    if (volume) d |= 0x40;
    if (effect) d |= 0x80;
    if (d == 0) return;  // channel 0 without data cannot be written: 0 ends the row
    out.push_back(d);
    if (note) { out.push_back(*note); out.push_back(instrument.value_or(0)); }
    if (volume) out.push_back(*volume);
    if (effect) { out.push_back(*effect); out.push_back(param.value_or(0)); }
  }
};

struct Pattern {
  uint32_t rows = 64;
  // Events at a row number of `rows` or above stay in the map but are never packed.
  std::map<uint32_t, std::vector<Ev>> events;  // row -> events, in the order given
  std::vector<uint8_t> raw;                    // when set, the packed rows as they stand

  explicit Pattern(uint32_t rowCount = 64) : rows(rowCount) {}
  Pattern& At(uint32_t row, Ev e) { events[row].push_back(e); return *this; }

  std::vector<uint8_t> Packed() const {
    std::vector<uint8_t> out(4);
    std::memcpy(out.data(), &rows, 4);
    // Raw bytes replace the events and the row ends, but the count in front still comes from
    // `rows`, so the two need not agree.
    if (!raw.empty()) {
      AppendBytes(out, raw);
      return out;
    }
    // Every row ends in a 0 byte, even one without events: an empty pattern of 4 rows packs to 8
    // bytes, 4 of count and 4 of row ends.
    for (uint32_t r = 0; r < rows; ++r) {
      auto it = events.find(r);
      if (it != events.end()) for (const Ev& e : it->second) e.Append(out);
      out.push_back(0);
    }
    return out;
  }
};

struct Point {
  uint16_t length = 0;  // ticks to the next point
  uint16_t value = 64;
};

struct Envelope {
  std::vector<Point> points;  // one point = no envelope, constant level
  uint8_t sustain, loopStart, loopEnd;  // 0xFF: never reached
  // Written as given, without a check against the number of points.
  std::optional<uint8_t> lastPoint;     // default points.size() - 1

  Envelope(std::vector<Point> p = {Point{0, 64}}, uint8_t sus = 0xFF, uint8_t ls = 0xFF, uint8_t le = 0xFF)
      : points(std::move(p)), sustain(sus), loopStart(ls), loopEnd(le) {}
};

// The three addresses are stored in 24 bits each, so they must stay below 0x1000000.
struct Sample {
  uint32_t start = 0, loopStart = 0, end = 0;  // card addresses
  uint8_t mode = 0;
  uint8_t volume = 64;
  uint8_t pan = 128;
  int16_t pitchOffset = 0;
};

struct Instrument {
  std::vector<Sample> samples;
  // Index 0 belongs to note 1. The zero fill puts every note on sample 0, which Simple relies on.
  std::array<uint8_t, 96> map{};  // sample number of notes 1..96
  uint16_t fadeout = 0;
  Envelope volume;
  Envelope panning{{Point{0, 32}}};
  // Changes only the stored count; the record still has room for exactly the entries in `samples`.
  std::optional<uint32_t> sampleCount;  // default samples.size()

  // One sample of `length` 8-bit bytes at card address `start`, every note on it.
  static Instrument Simple(uint32_t start, uint32_t length, uint8_t volume = 64, uint8_t pan = 128) {
    Instrument i;
    // The end is one past the last byte, and the loop start equals the start: Simple(0, 1000)
    // gives 0, 0, 1000.
    i.samples.push_back(Sample{start, start, start + length, 0, volume, pan, 0});
    return i;
  }
};

struct Module {
  uint32_t channels = 4;
  uint32_t restart = 0;
  std::optional<uint32_t> songLength;  // default orders.size()
  uint8_t speed = 6;
  uint8_t tempo = 125;
  uint8_t flags = 0x01;  // linear pitch
  int32_t lowestPeriod = -0x7FFF;
  int32_t highestPeriod = 0x7FFF;
  std::array<uint8_t, 32> pan = MakePan();
  std::vector<uint8_t> orders{0};
  std::vector<Pattern> patterns;
  std::vector<Instrument> instruments;
  std::vector<uint8_t> samples8;
  std::vector<uint16_t> samples16;

  struct Layout {
    std::vector<uint32_t> patterns, instruments;
    uint32_t sampleOffset = 0;
  } layout;

  static std::array<uint8_t, 32> MakePan() {
    std::array<uint8_t, 32> p{};
    // Channels 0 to 3 get 0x30, 0xD0, 0xD0, 0x30, and the pattern repeats every four channels.
    for (size_t i = 0; i < p.size(); ++i) p[i] = (i % 4 == 0 || i % 4 == 3) ? 0x30 : 0xD0;
    return p;
  }

  // Pieces are appended one after another, and each one's offset from the start of the file is
  // written back into the header once known.
  std::vector<uint8_t> Build() {
    // 1872 is 0x750, where the tables end: 256 order bytes from 0x050, 128 instrument offsets from
    // 0x150 and 256 pattern offsets from 0x350. Callers must keep to these counts of instruments
    // and patterns, as the loops below do not check them.
    std::vector<uint8_t> f(1872, 0);
    // Indexes `f` afresh on each call, so it still works after an append has moved the vector's
    // storage.
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&f[at], &v, 4); };
    std::memcpy(&f[0], "MXM", 4);
    put32(0x004, songLength.value_or(static_cast<uint32_t>(orders.size())));
    put32(0x008, restart);
    put32(0x00C, channels);
    put32(0x014, static_cast<uint32_t>(instruments.size()));
    f[0x018] = speed;
    f[0x019] = tempo;
    f[0x01A] = flags;
    put32(0x028, static_cast<uint32_t>(lowestPeriod));
    put32(0x02C, static_cast<uint32_t>(highestPeriod));
    std::memcpy(&f[0x030], pan.data(), 32);
    for (size_t i = 0; i < orders.size() && i < 256; ++i) f[0x050 + i] = orders[i];

    // Without this reset, a second Build() would add its offsets behind those of the first.
    layout = {};
    for (size_t i = 0; i < patterns.size(); ++i) {
      const auto at = static_cast<uint32_t>(f.size());
      layout.patterns.push_back(at);
      put32(0x350 + 4 * i, at);
      auto packed = patterns[i].Packed();
      AppendBytes(f, packed);
    }
    for (size_t i = 0; i < instruments.size(); ++i) {
      const Instrument& ins = instruments[i];
      const auto at = static_cast<uint32_t>(f.size());
      layout.instruments.push_back(at);
      put32(0x150 + 4 * i, at);
      std::vector<uint8_t> r(0x100 + 16 * ins.samples.size(), 0);
      const uint32_t count = ins.sampleCount.value_or(static_cast<uint32_t>(ins.samples.size()));
      std::memcpy(&r[0x000], &count, 4);
      std::memcpy(&r[0x004], ins.map.data(), 96);
      std::memcpy(&r[0x064], &ins.fadeout, 2);
      // Twelve points of 4 bytes fill 0x06E to 0x09D, so the panning envelope's head follows
      // directly at 0x09E.
      PutEnvelope(r, 0x06A, 0x06E, ins.volume, true);
      PutEnvelope(r, 0x09E, 0x0A2, ins.panning, false);
      for (size_t k = 0; k < ins.samples.size(); ++k) {
        const Sample& s = ins.samples[k];
        // An entry uses 14 of its 16 bytes; the last two stay 0.
        uint8_t* h = &r[0x100 + 16 * k];
        Put24(h + 0, s.start);
        Put24(h + 3, s.loopStart);
        Put24(h + 6, s.end);
        h[9] = s.mode;
        h[10] = s.volume;
        h[11] = s.pan;
        std::memcpy(h + 12, &s.pitchOffset, 2);
      }
      AppendBytes(f, r);
    }
    layout.sampleOffset = static_cast<uint32_t>(f.size());
    put32(0x01C, layout.sampleOffset);
    put32(0x020, static_cast<uint32_t>(samples8.size()));
    // Counts 16-bit words, not bytes.
    put32(0x024, static_cast<uint32_t>(samples16.size()));
    AppendBytes(f, samples8);
    for (uint16_t w : samples16) {
      f.push_back(static_cast<uint8_t>(w));
      f.push_back(static_cast<uint8_t>(w >> 8));
    }
    return f;
  }

  // The sample data as stored with flag bit 2: differences of each part.
  static std::vector<uint8_t> Deltas8(const std::vector<uint8_t>& v) {
    std::vector<uint8_t> d(v.size());
    uint8_t prev = 0;
    // Differences wrap modulo 256: 10, 13, 5 becomes 10, 3, 248. Build() does not call this, so
    // the caller stores the result in samples8 and sets the flag.
    for (size_t i = 0; i < v.size(); ++i) { d[i] = static_cast<uint8_t>(v[i] - prev); prev = v[i]; }
    return d;
  }
  static std::vector<uint16_t> Deltas16(const std::vector<uint16_t>& v) {
    std::vector<uint16_t> d(v.size());
    // Starts again from 0, so the 16-bit part does not depend on the last 8-bit value.
    uint16_t prev = 0;
    for (size_t i = 0; i < v.size(); ++i) { d[i] = static_cast<uint16_t>(v[i] - prev); prev = v[i]; }
    return d;
  }

 private:
  // Low byte first: 0x012345 is stored as 0x45, 0x23, 0x01.
  static void Put24(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
  }
  static void PutEnvelope(std::vector<uint8_t>& r, size_t head, size_t at, const Envelope& e, bool full) {
    // Points past the twelfth are dropped, as they would run into the bytes behind the table.
    const size_t n = e.points.size() < 12 ? e.points.size() : 12;
    // The default follows the clamped count, so 15 points give 11; the test for 0 keeps an empty
    // list from wrapping to 255.
    r[head] = e.lastPoint.value_or(static_cast<uint8_t>(n == 0 ? 0 : n - 1));
    // For panning these three bytes stay 0, whatever the Envelope holds.
    if (full) {
      r[head + 1] = e.sustain;
      r[head + 2] = e.loopStart;
      r[head + 3] = e.loopEnd;
    }
    for (size_t i = 0; i < n; ++i) {
      std::memcpy(&r[at + 4 * i], &e.points[i].length, 2);
      std::memcpy(&r[at + 4 * i + 2], &e.points[i].value, 2);
    }
  }
};

}  // namespace mxmtest

// The XM reader and the MXM writer, on small modules built here in code.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "xm/mxm_writer.h"
#include "xm/xm_reader.h"
#include "xm/xm_writer.h"

namespace xm {
namespace {

// --- building modules -------------------------------------------------------

Sample Ramp8(size_t n) {
  // The points climb by 7 and wrap in 8 bits: k = 18 gives 126, k = 19 gives 133, which becomes
  // -123. Each is kept sign-extended in the 16-bit data vector, so tests can compare it straight
  // with Mxm::Point8.
  Sample s;
  for (size_t k = 0; k < n; ++k) s.data.push_back(static_cast<int16_t>(static_cast<int8_t>(k * 7)));
  return s;
}

Sample Ramp16(size_t n) {
  Sample s = {};
  s.type = Sample::k16Bit;
  // The step of 1031 makes the high and low bytes both change, so swapped bytes would show. Values
  // wrap past 32767: k = 31 gives 31966, k = 32 gives 32997, which is stored as -32539.
  for (size_t k = 0; k < n; ++k) s.data.push_back(static_cast<int16_t>(k * 1031 + 5));
  return s;
}

// Takes the sample by value and moves it in, so a temporary from Ramp8 or Ramp16 needs no copy of
// its points.
Instrument WithSample(Sample s) {
  Instrument ins;
  ins.samples.push_back(std::move(s));
  return ins;
}

// The common starting point: one pattern of 64 empty rows and one instrument with a 100-point
// 8-bit sample. The cell vector must hold rows times channels entries, since the tests write
// through at(pattern, row, channel).
Module Basic(int channels = 4) {
  Module m;
  m.name = "test";
  m.channels = static_cast<uint16_t>(channels);
  m.patterns.resize(1);
  m.patterns[0].rows = 64;
  m.patterns[0].cells.assign(64 * channels, Cell{});
  m.instruments.push_back(WithSample(Ramp8(100)));
  return m;
}

// Through the XM file and back, as mxmtool sees it.
Module ThroughFile(const Module& m) {
  // Writing and then reading means a module built in memory reaches the MXM writer as the reader
  // would deliver it, with loops cut and limits checked. A refusal fails the test but does not
  // stop it; the caller goes on with whatever is in back.
  const auto bytes = WriteXm(m);
  Module back;
  std::string error;
  EXPECT_TRUE(ReadXm(bytes.data(), bytes.size(), back, error)) << error;
  return back;
}

// The report is filled on each call and copied out when the caller asks for it. Modules the XM
// reader refuses cannot be tested through here; those go to WriteMxm directly.
std::vector<uint8_t> Convert(const Module& m, ConvertReport* report = nullptr) {
  std::vector<uint8_t> out;
  ConvertReport r;
  std::string error;
  EXPECT_TRUE(WriteMxm(ThroughFile(m), out, r, error)) << error;
  if (report) *report = r;
  return out;
}

// --- reading MXM --------------------------------------------------------------

struct Mxm {
  // The whole converted file. All the readers below end in at(), so an offset past the end throws
  // and fails the test instead of reading stray memory.
  std::vector<uint8_t> b;
  uint32_t u8(size_t at) const { return b.at(at); }
  // Little-endian, low byte first. The shift binds tighter than the or, so bytes 0x45 0x03 give
  // 0x45 | 0x300 = 0x345.
  uint32_t u16(size_t at) const { return u8(at) | u8(at + 1) << 8; }
  uint32_t u24(size_t at) const { return u16(at) | u8(at + 2) << 16; }
  uint32_t u32(size_t at) const { return u16(at) | u16(at + 2) << 16; }
  int32_t s32(size_t at) const { return static_cast<int32_t>(u32(at)); }
  // The table holds file offsets, with 0 for an absent instrument. Instrument 2 is at 0x154, and
  // 128 entries fill the space up to the pattern table at 0x350.
  size_t instrument(int n) const { return u32(0x150 + 4 * (n - 1)); }  // n from 1
  // Sample headers follow the fixed 0x100 bytes of the instrument record, 16 bytes each. Unlike
  // instruments, samples count from 0.
  size_t sample(int n, int s) const { return instrument(n) + 0x100 + 16 * s; }

  struct Event {
    // A field left at -1 was not stored in the event at all, which the tests tell apart from a
    // stored 0.
    int row, channel, note = -1, instrument = -1, volume = -1, effect = -1, param = -1;
  };
  // Unpacks one pattern: a 32-bit row count, then for each row its events, ended by a 0 byte. The
  // first byte of an event has the channel in its low 5 bits and flags above: 0x20 for note and
  // instrument, 0x40 for volume, 0x80 for effect and parameter. So 0xA2 is channel 2 with a note
  // pair and an effect pair, five bytes in all.
  std::vector<Event> events(int pattern) const {
    std::vector<Event> ev;
    size_t at = u32(0x350 + 4 * pattern);
    const uint32_t rows = u32(at);
    at += 4;
    for (uint32_t r = 0; r < rows; ++r) {
      int lastChannel = -1;
      // The 0 that ends a row is also what channel 0 without flags would look like, so an event
      // with nothing in it cannot be stored.
      while (uint8_t d = b.at(at++)) {
        Event e{static_cast<int>(r), d & 31};
        EXPECT_GT(e.channel, lastChannel) << "channels in increasing order";
        lastChannel = e.channel;
        // The comma fixes the order of the two reads: note first, instrument after it.
        if (d & 0x20) e.note = b.at(at++), e.instrument = b.at(at++);
        if (d & 0x40) e.volume = b.at(at++);
        if (d & 0x80) e.effect = b.at(at++), e.param = b.at(at++);
        ev.push_back(e);
      }
    }
    return ev;
  }

  // The card's memory image: the sample block with its delta coding undone.
  std::vector<uint8_t> card() const {
    // The block is the 8-bit part, n8 bytes long, followed by the 16-bit part, counted in points
    // of two bytes. If bit 2 at 0x1A is clear, neither loop below runs and the bytes are returned
    // as stored.
    const uint32_t at = u32(0x1C), n8 = u32(0x20), n16 = u32(0x24);
    std::vector<uint8_t> img(b.begin() + at, b.begin() + at + n8 + 2 * n16);
    const bool delta = u8(0x1A) & 4;
    uint8_t v8 = 0;
    // A running sum modulo 256 that is not reset between samples. Stored 7 after 21 gives 28, and
    // stored -28 after that gives 0.
    for (uint32_t k = 0; k < n8 && delta; ++k) img[k] = v8 = static_cast<uint8_t>(v8 + img[k]);
    uint16_t v16 = 0;
    for (uint32_t k = 0; k < n16 && delta; ++k) {
      // The 16-bit part has its own sum, starting from 0 and not from the last 8-bit point. Both
      // bytes must be joined before adding so that the carry reaches the high byte.
      v16 = static_cast<uint16_t>(v16 + (img[n8 + 2 * k] | img[n8 + 2 * k + 1] << 8));
      img[n8 + 2 * k] = static_cast<uint8_t>(v16);
      img[n8 + 2 * k + 1] = static_cast<uint8_t>(v16 >> 8);
    }
    return img;
  }
  // A point as a voice reads it, at a voice register address.
  static int Point8(const std::vector<uint8_t>& card, uint32_t a) { return static_cast<int8_t>(card.at(a)); }
  static int Point16(const std::vector<uint8_t>& card, uint32_t a) {
    // A 16-bit voice address counts words inside a bank of 256 KB: bits 18 and 19 choose the bank
    // and stay put, the low 17 bits are doubled to bytes. Address 51 is byte 102; address 0x40000
    // + 40001 is byte 0x40000 + 80002.
    const uint32_t phys = (a & 0xC0000) | ((a & 0x1FFFF) << 1);
    return static_cast<int16_t>(card.at(phys) | card.at(phys + 1) << 8);
  }

  // The volume envelope walked as the player walks it, one value per tick.
  std::vector<int> walkVolume(int n, int ticks, int keyOffAt = 1 << 30) const {
    // Four index bytes (last point, sustain, loop start, loop end) come before the points. Each
    // point is 4 bytes: the number of ticks to the next point, then the value. XM instead gives
    // each point an absolute tick.
    const size_t ins = instrument(n);
    const uint32_t last = u8(ins + 0x6A), sus = u8(ins + 0x6B), ls = u8(ins + 0x6C), le = u8(ins + 0x6D);
    auto len = [&](uint32_t i) { return static_cast<int16_t>(u16(ins + 0x6E + 4 * i)); };
    auto val = [&](uint32_t i) { return static_cast<int16_t>(u16(ins + 0x6E + 4 * i + 2)); };
    uint32_t point = 0;
    int t = 0;
    std::vector<int> out;
    for (int tick = 0; tick < ticks; ++tick) {
      // The default keyOffAt lies far beyond the ticks asked for, so without it the key stays
      // down.
      const bool keyOn = tick < keyOffAt;
      uint32_t i = point;
      // The jump waits until one tick has been spent on the loop end, and t is kept. So the loop
      // end's value shows once and the walk goes on one tick after the loop start, whose own value
      // is not shown again. With a loop from 64 to 32 over 4 ticks, 32 is followed by 56.
      if (t != 0 && i == le) point = i = ls;
      // The last point holds for good. It has no next point to interpolate to, so leaving early
      // also keeps the code below from reading one. A loop end on the last point would never be
      // acted on, because t stays 0 here.
      if (i == last) {
        out.push_back(val(i));
        continue;
      }
      // The product is cut to 16 bits and the division drops the fraction toward 0. From 64 to 32
      // in 4 ticks, t = 1 gives 64 + (-32 * 1) / 4 = 56. A segment length of 0 would divide by
      // zero.
      out.push_back(val(i) + static_cast<int16_t>((val(i + 1) - val(i)) * t) / len(i));
      // At the sustain point with the key down, the test stops before ++t, so time stands still.
      // On the tick of the key-off the value shows once more and t moves on, which makes the next
      // tick the first that changes.
      if (!(t == 0 && keyOn && i == sus) && ++t == len(i)) t = 0, ++point;
    }
    return out;
  }
};

Mxm ConvertToMxm(const Module& m, ConvertReport* report = nullptr) { return Mxm{Convert(m, report)}; }

// --- the XM reader ------------------------------------------------------------

TEST(XmReader, ReadsBackEverythingTheWriterStores) {
  Module m = Basic(5);
  m.name = "round trip";
  m.songLength = 3;
  m.restart = 1;
  m.flags = 0;
  m.speed = 5;
  m.tempo = 140;
  m.orders[0] = 1, m.orders[1] = 0, m.orders[2] = 1;
  m.patterns.resize(2);
  m.patterns[1].rows = 17;
  m.patterns[1].cells.assign(17 * 5, Cell{});
  // The cell fields are note, instrument, volume column, effect and parameter. The three cells sit
  // at edges: the last channel, the last row of pattern 0 and the last row of the 17-row pattern,
  // where a wrong cell index would show.
  m.at(0, 3, 4) = {49, 1, 0x30, 0x0A, 0x0F};
  m.at(0, 63, 0) = {kKeyOff, 0, 0, 0, 0};
  m.at(1, 16, 2) = {0, 0, 0, 0x0E, 0xD3};
  Instrument& ins = m.instruments[0];
  ins.name = "lead";
  // Refers to the second sample, which is added further down.
  ins.sampleMap[40] = 1;
  ins.fadeout = 0x200;
  ins.vibratoType = 2, ins.vibratoSweep = 3, ins.vibratoDepth = 4, ins.vibratoRate = 5;
  // After the points come count, sustain point, loop start, loop end and flags. The three flags
  // together make the 7 expected below.
  ins.volume = {{{{0, 64}, {10, 20}, {30, 40}}}, 3, 1, 1, 2, Envelope::kOn | Envelope::kSustain | Envelope::kLoop};
  ins.panning = {{{{0, 0}, {8, 64}}}, 2, 0, 0, 1, Envelope::kOn};
  Sample s16 = Ramp16(300);
  // Or-ing in the loop kind keeps the 16-bit flag; a plain assignment would turn the sample into
  // an 8-bit one.
  s16.type |= Sample::kLoopPingPong;
  // Loop start and length count points, not bytes, so they must come back as 100 and 150 although
  // each point takes two bytes.
  s16.loopStart = 100, s16.loopLength = 150;
  s16.volume = 33, s16.finetune = -17, s16.panning = 200, s16.relativeNote = -12, s16.name = "wide";
  ins.samples.push_back(s16);
  ins.samples[0].type = Sample::kLoopForward;
  ins.samples[0].loopStart = 10, ins.samples[0].loopLength = 20;

  const Module b = ThroughFile(m);
  EXPECT_EQ(b.name, "round trip");
  EXPECT_EQ(b.songLength, 3);
  EXPECT_EQ(b.restart, 1);
  EXPECT_EQ(b.channels, 5);
  EXPECT_EQ(b.flags, 0);
  EXPECT_EQ(b.speed, 5);
  EXPECT_EQ(b.tempo, 140);
  EXPECT_EQ(b.orders, m.orders);
  // Stops the test if a pattern is missing, since the code below indexes both patterns without a
  // check.
  ASSERT_EQ(b.patterns.size(), 2u);
  EXPECT_EQ(b.patterns[1].rows, 17);
  for (int p = 0; p < 2; ++p)
    for (size_t k = 0; k < m.patterns[p].cells.size(); ++k) {
      const Cell &x = m.patterns[p].cells[k], &y = b.patterns[p].cells[k];
      EXPECT_TRUE(x.note == y.note && x.instrument == y.instrument && x.volume == y.volume &&
                  x.effect == y.effect && x.param == y.param)
          << "pattern " << p << " cell " << k;
    }
  const Instrument& bi = b.instruments.at(0);
  EXPECT_EQ(bi.name, "lead");
  EXPECT_EQ(bi.sampleMap, ins.sampleMap);
  EXPECT_EQ(bi.fadeout, 0x200);
  EXPECT_EQ(bi.vibratoRate, 5);
  EXPECT_EQ(bi.volume.count, 3);
  EXPECT_EQ(bi.volume.points[2].tick, 30);
  EXPECT_EQ(bi.volume.points[2].value, 40);
  EXPECT_EQ(bi.volume.flags, 7);
  EXPECT_EQ(bi.volume.loopEnd, 2);
  EXPECT_EQ(bi.panning.points[1].value, 64);
  ASSERT_EQ(bi.samples.size(), 2u);
  EXPECT_EQ(bi.samples[0].data, ins.samples[0].data);
  EXPECT_EQ(bi.samples[0].loopKind(), Sample::kLoopForward);
  const Sample& w = bi.samples[1];
  EXPECT_TRUE(w.is16());
  EXPECT_EQ(w.loopKind(), Sample::kLoopPingPong);
  EXPECT_EQ(w.data, s16.data);
  EXPECT_EQ(w.loopStart, 100u);
  EXPECT_EQ(w.loopLength, 150u);
  EXPECT_EQ(w.volume, 33);
  EXPECT_EQ(w.finetune, -17);
  EXPECT_EQ(w.panning, 200);
  EXPECT_EQ(w.relativeNote, -12);
  EXPECT_EQ(w.name, "wide");
}

TEST(XmReader, CutsLoopsToTheData) {
  Module m = Basic();
  // A reference into m, so each later change to s is in the module when it is written again.
  Sample& s = m.instruments[0].samples[0];  // 100 points
  s.type = Sample::kLoopForward;
  s.loopStart = 90, s.loopLength = 50;
  // The loop would run from 90 to 140, but there are 100 points, so 10 remain.
  Module b = ThroughFile(m);
  EXPECT_EQ(b.instruments[0].samples[0].loopLength, 10u);
  // The length is still 50, but the loop now starts where the data end. Nothing is left of it, and
  // the sample counts as unlooped.
  s.loopStart = 100;
  b = ThroughFile(m);
  EXPECT_EQ(b.instruments[0].samples[0].loopKind(), Sample::kLoopNone);
}

// Byte offsets in a file written from Basic(): header 336 bytes, pattern 0 at 336.
TEST(XmReader, RefusesDamagedFiles) {
  Module m = Basic();
  // Gives the packed data a note byte to damage. The pattern header takes 9 bytes, so the data
  // start at 336 + 9 with a flag byte, and the note is the byte after it.
  m.at(0, 0, 0) = {49, 1, 0, 0, 0};
  const std::vector<uint8_t> good = WriteXm(m);
  Module out;
  std::string error;
  ASSERT_TRUE(ReadXm(good.data(), good.size(), out, error)) << error;

  struct Case {
    const char* what;
    size_t at;
    std::vector<uint8_t> bytes;
    const char* says;
  };
  // Multi-byte values are little-endian: {1, 1} is 257, and {0x03, 0x01} is 0x0103, read as
  // version 1.03. Inside the pattern header the packing type is at 4, the row count at 5 and the
  // packed size at 7.
  const Case cases[] = {
      {"magic", 0, {'X'}, "not an XM module"},
      {"old format version", 58, {0x03, 0x01}, "version 1.03"},
      {"song length 0", 64, {0, 0}, "song length 0"},
      {"33 channels", 68, {33, 0}, "more than 32"},
      {"no channels", 68, {0, 0}, "no channels"},
      {"129 instruments", 72, {129, 0}, "more than 128"},
      {"257 patterns", 70, {1, 1}, "more than 256"},
      {"pattern of 0 rows", 336 + 5, {0, 0}, "0 rows"},
      {"pattern of 257 rows", 336 + 5, {1, 1}, "257 rows"},
      {"packing type", 336 + 4, {1}, "packing"},
      {"note 98", 336 + 9 + 1, {98}, "note value 98"},
      {"packed data shorter than the rows", 336 + 7, {3, 0}, "packed data end"},
      {"header size beyond the file", 60, {0, 0, 0, 1}, "header size"},
  };
  for (const Case& c : cases) {
    // Each case damages a fresh copy, so that one fault at a time reaches the reader.
    std::vector<uint8_t> bad = good;
    std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + static_cast<long>(c.at));
    // Without this, a message left from the case before could match or confuse the check of this
    // one.
    error.clear();
    EXPECT_FALSE(ReadXm(bad.data(), bad.size(), out, error)) << c.what;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
  }
}

TEST(XmReader, RefusesEveryTruncation) {
  Module m = Basic();
  m.at(0, 5, 1) = {30, 1, 0x40, 0x0C, 0x20};
  m.instruments[0].volume = {{{{0, 64}, {10, 0}}}, 2, 0, 0, 0, Envelope::kOn};
  // The module has a packed cell, an envelope and samples of both widths, so the cuts fall inside
  // each kind of block, even between the two bytes of a 16-bit point.
  m.instruments.push_back(WithSample(Ramp16(40)));
  const std::vector<uint8_t> good = WriteXm(m);
  Module out;
  std::string error;
  // Each length from 0 up to one byte short of the file is tried. The writer must therefore leave
  // no spare bytes at the end, or the longest cuts would be accepted.
  for (size_t n = 0; n < good.size(); ++n)
    EXPECT_FALSE(ReadXm(good.data(), n, out, error)) << "cut at " << n;
}

TEST(XmReader, RefusesEnvelopesOfMoreThan12Points) {
  Module m = Basic();
  // The writer stores the count as given, which is how a value above 12 gets to the reader.
  m.instruments[0].volume.count = 13;
  m.instruments[0].volume.flags = Envelope::kOn;
  const auto bytes = WriteXm(m);
  Module out;
  std::string error;
  EXPECT_FALSE(ReadXm(bytes.data(), bytes.size(), out, error));
  EXPECT_NE(error.find("13 points"), std::string::npos) << error;
}

// --- the MXM header -------------------------------------------------------------

TEST(MxmWriter, HeaderFields) {
  for (const bool linear : {true, false}) {
    Module m = Basic(7);
    m.flags = linear ? Module::kLinear : 0;
    m.songLength = 3;
    m.restart = 2;
    m.speed = 4;
    m.tempo = 150;
    // Order 3 holds 9 but the song has 3 orders, 0 to 2. The writer must store 0 there and not
    // treat 9 as a pattern that is used.
    m.orders[0] = 0, m.orders[1] = 0, m.orders[2] = 0, m.orders[3] = 9;  // 3 is past the song
    m.instruments.push_back(Instrument{});
    const Mxm x = ConvertToMxm(m);
    // The length of 4 is needed; built from the literal alone, the string would end before the
    // NUL.
    EXPECT_EQ(std::string(x.b.begin(), x.b.begin() + 4), std::string("MXM\0", 4));
    EXPECT_EQ(x.u32(0x004), 3u);
    EXPECT_EQ(x.u32(0x008), 2u);
    EXPECT_EQ(x.u32(0x00C), 7u);
    EXPECT_EQ(x.u32(0x014), 2u);
    EXPECT_EQ(x.u8(0x018), 4u);
    EXPECT_EQ(x.u8(0x019), 150u);
    EXPECT_EQ(x.u8(0x01A), linear ? 5u : 4u);  // bit 0 linear, bit 2 delta-coded
    // These two words depend on the linear flag, and the first is negative in linear mode, hence
    // the signed read.
    EXPECT_EQ(x.s32(0x028), linear ? -18428 : 100);
    EXPECT_EQ(x.s32(0x02C), linear ? 32767 : 128000);
    // All 32 channel slots are filled, not just the 7 in use.
    for (int c = 0; c < 32; ++c) EXPECT_EQ(x.u8(0x030 + c), 128u);
    EXPECT_EQ(x.u8(0x050 + 3), 0u);
    EXPECT_EQ(x.u32(0x150 + 4 * 2), 0u) << "no third instrument";
    // The instrument without samples has a record with a count of 0.
    EXPECT_EQ(x.u32(x.instrument(2)), 0u);
  }
}

TEST(MxmWriter, RestartPastTheSongBecomes0AndMissingPatternsPlayEmpty) {
  Module m = Basic();
  m.songLength = 2;
  m.restart = 5;
  m.orders[1] = 7;  // no pattern 7
  const Mxm x = ConvertToMxm(m);
  EXPECT_EQ(x.u32(0x008), 0u);
  const size_t p7 = x.u32(0x350 + 4 * 7);
  // An offset of 0 means no pattern. Going on with it would unpack the file header as if it were
  // rows.
  ASSERT_NE(p7, 0u);
  EXPECT_EQ(x.u32(p7), 64u);
  EXPECT_TRUE(x.events(7).empty());
}

// --- effects and the volume column ----------------------------------------------

TEST(MxmWriter, EffectNumbers) {
  struct Case {
    uint8_t effect, param;
    int command, commandParam;  // -1: dropped
  };
  // Commands 0xE split by their high digit x into command 0x24 + x with the low digit as
  // parameter: E84 becomes 0x2C with 4. For 0x19 the digits swap and the XM high digit wins when
  // both are set: 0x40 becomes 0x04, 0x03 becomes 0x30, 0x21 becomes 0x02. Some commands depend on
  // the parameter: 0x14 passes with 0 but not with 3, 0x21 with 0x13 and 0x25 but not 0x33.
  const Case cases[] = {
      {0x0, 0x37, 0x00, 0x37}, {0x3, 0x20, 0x03, 0x20}, {0x5, 0x0A, 0x05, 0x0A},
      {0x6, 0x40, 0x06, 0x40}, {0x8, 0x80, 0x08, 0x80}, {0x9, 0x10, 0x09, 0x10},
      {0xA, 0x0F, 0x0A, 0x0F}, {0xC, 0x40, 0x0C, 0x40}, {0xD, 0x12, 0x0D, 0x12},
      {0xF, 0x06, 0x0F, 0x06}, {0xF, 0x7D, 0x0F, 0x7D}, {0x10, 0x20, 0x10, 0x20},
      {0x11, 0x0F, 0x11, 0x0F}, {0x14, 0x00, 0x14, 0x00}, {0x15, 0x05, 0x15, 0x05},
      {0x19, 0x40, 0x19, 0x04}, {0x19, 0x03, 0x19, 0x30}, {0x19, 0x21, 0x19, 0x02},
      {0x1B, 0x13, 0x1B, 0x13}, {0x21, 0x13, 0x21, 0x13}, {0x21, 0x25, 0x21, 0x25},
      {0xE, 0x84, 0x2C, 0x04}, {0xE, 0xA3, 0x2E, 0x03}, {0xE, 0xB5, 0x2F, 0x05},
      {0xE, 0xD2, 0x31, 0x02}, {0xE, 0xE3, 0x32, 0x03}, {0xE, 0xA0, 0x2E, 0x00},
      {0x1, 0x10, -1, 0},      {0x2, 0x10, -1, 0},      {0x4, 0x44, -1, 0},
      {0x7, 0x44, -1, 0},      {0xB, 0x02, -1, 0},      {0xE, 0x12, -1, 0},
      {0xE, 0x22, -1, 0},      {0xE, 0x61, -1, 0},      {0xE, 0x93, -1, 0},
      {0xE, 0xC3, -1, 0},      {0x14, 0x03, -1, 0},     {0x1D, 0x11, -1, 0},
      {0x21, 0x33, -1, 0},     {0x23, 0x01, -1, 0},
  };
  const int n = static_cast<int>(std::size(cases));
  Module m = Basic(1);
  // One case per row, so the table must not grow past the 64 rows of the pattern.
  for (int r = 0; r < n; ++r) m.at(0, r, 0) = {0, 0, 0, cases[r].effect, cases[r].param};
  const Mxm x = ConvertToMxm(m);
  // Row -1 marks rows for which no event was found, which is how a dropped effect looks.
  std::vector<Mxm::Event> byRow(64, Mxm::Event{-1, -1});
  for (const auto& e : x.events(0)) byRow[e.row] = e;
  for (int r = 0; r < n; ++r) {
    const Case& c = cases[r];
    const std::string what = std::string(1, EffectLetter(c.effect)) + "/" + std::to_string(c.param);
    if (c.command < 0) {
      EXPECT_EQ(byRow[r].row, -1) << what << " is dropped";
    } else {
      EXPECT_EQ(byRow[r].effect, c.command) << what;
      EXPECT_EQ(byRow[r].param, c.commandParam) << what;
      // An effect alone must not set the flags for the note or the volume.
      EXPECT_EQ(byRow[r].note, -1) << what;
      EXPECT_EQ(byRow[r].volume, -1) << what;
    }
  }
}

TEST(MxmWriter, VolumeColumn) {
  struct Case { uint8_t in, out; };
  // An out value of 0 means the entry is dropped.
  const Case cases[] = {
      {0x10, 0x10}, {0x50, 0x50}, {0x3F, 0x3F}, {0x64, 0x64}, {0x7F, 0x7F}, {0x83, 0x83},
      {0x9A, 0x9A}, {0xC8, 0xC8}, {0xD2, 0xD2}, {0xE1, 0xE1}, {0xF0, 0xF0}, {0xF7, 0xF7},
      {0xA5, 0}, {0xB3, 0}, {0x55, 0}, {0x05, 0},
  };
  Module m = Basic(2);
  int r = 0;
  // Channel 1 of 2 is used so that the channel number in the event is tested as well; channel 0
  // stays empty.
  for (const Case& c : cases) m.at(0, r++, 1) = {0, 0, c.in, 0, 0};
  const Mxm x = ConvertToMxm(m);
  std::vector<int> byRow(64, -1);
  for (const auto& e : x.events(0)) {
    EXPECT_EQ(e.channel, 1);
    byRow[e.row] = e.volume;
  }
  r = 0;
  // A dropped entry leaves the -1 from the fill. The cast to int prints the byte as a number and
  // not as a character.
  for (const Case& c : cases) EXPECT_EQ(byRow[r++], c.out ? c.out : -1) << std::hex << int(c.in);
}

TEST(MxmWriter, EventsKeepNotesInstrumentsAndChannels) {
  Module m = Basic(3);
  m.at(0, 0, 0) = {49, 1, 0, 0, 0};
  m.at(0, 0, 2) = {0, 1, 0x20, 0x0C, 0x10};
  m.at(0, 1, 1) = {kKeyOff, 0, 0, 0, 0};
  m.at(0, 2, 0) = {13, 0, 0, 0x03, 0x08};
  const Mxm x = ConvertToMxm(m);
  const auto ev = x.events(0);
  ASSERT_EQ(ev.size(), 4u);
  EXPECT_EQ(ev[0].channel, 0);
  EXPECT_EQ(ev[0].note, 49);
  EXPECT_EQ(ev[0].instrument, 1);
  // Effect 0 with parameter 0 is an empty effect, so no effect bytes are stored.
  EXPECT_EQ(ev[0].effect, -1);
  EXPECT_EQ(ev[1].channel, 2);
  // Note and instrument share one flag. When a cell has just one of them, the other is stored as 0
  // and does not read as -1.
  EXPECT_EQ(ev[1].note, 0);
  EXPECT_EQ(ev[1].instrument, 1);
  EXPECT_EQ(ev[1].volume, 0x20);
  EXPECT_EQ(ev[1].effect, 0x0C);
  EXPECT_EQ(ev[2].note, kKeyOff);
  EXPECT_EQ(ev[2].instrument, 0);
  EXPECT_EQ(ev[3].row, 2);
  EXPECT_EQ(ev[3].note, 13);
  EXPECT_EQ(ev[3].effect, 0x03);
}

TEST(MxmWriter, ReportsUnplayedEffectsWithTheirFirstUse) {
  Module m = Basic(4);
  // Patterns 1 and 2 start as copies of the still empty pattern 0.
  m.patterns.resize(3, m.patterns[0]);
  m.songLength = 2;
  m.orders[0] = 1, m.orders[1] = 0;  // pattern 2 is never played
  // Vibrato is in patterns 0 and 1. Pattern 1 plays first, at order 0, so the first use is row 9
  // channel 2 and not this cell, and the count is 2.
  m.at(0, 2, 3) = {0, 0, 0, 0x04, 0x44};
  m.at(1, 9, 2) = {0, 0, 0, 0x04, 0x21};
  m.at(1, 9, 1) = {0, 0, 0, 0x01, 0x05};
  m.at(1, 30, 0) = {0, 0, 0xB4, 0, 0};
  m.at(2, 3, 0) = {0, 0, 0, 0x0E, 0x93};
  m.at(0, 1, 0) = {49, 1, 0, 0x0E, 0xD1};
  ConvertReport r;
  ConvertToMxm(m, &r);
  ASSERT_EQ(r.effects.size(), 5u);
  struct Want { const char* what; bool dropped; uint32_t count; int order, row, channel; };
  // The entries come in playing order: order, then row, then channel. An effect found just in an
  // unplayed pattern comes last with order -1, and its row and channel here are not compared. The
  // note delay is passed on, so it is reported without being counted as dropped.
  const Want want[] = {
      {"1xx portamento up", true, 1, 0, 9, 1},
      {"4xy vibrato", true, 2, 0, 9, 2},
      {"volume column Vx vibrato", true, 1, 0, 30, 0},
      {"EDx note delay (the player drops the note)", false, 1, 1, 1, 0},
      {"E9x retrigger", true, 1, -1, 0, 0},
  };
  for (size_t k = 0; k < std::size(want); ++k) {
    EXPECT_EQ(r.effects[k].what, want[k].what);
    EXPECT_EQ(r.effects[k].dropped, want[k].dropped) << want[k].what;
    EXPECT_EQ(r.effects[k].count, want[k].count) << want[k].what;
    EXPECT_EQ(r.effects[k].order, want[k].order) << want[k].what;
    if (want[k].order >= 0) {
      EXPECT_EQ(r.effects[k].row, want[k].row) << want[k].what;
      EXPECT_EQ(r.effects[k].channel, want[k].channel) << want[k].what;
    }
  }
  EXPECT_EQ(r.effects[4].pattern, 2);
  const std::string text = FormatReport(r);
  EXPECT_NE(text.find("dropped: 4xy vibrato, 2 times, first at order 0 row 9 channel 2"), std::string::npos) << text;
  EXPECT_NE(text.find("only in pattern 2"), std::string::npos) << text;
}

// --- instruments and envelopes ----------------------------------------------------

TEST(MxmWriter, InstrumentRecord) {
  Module m = Basic();
  Instrument& ins = m.instruments[0];
  ins.samples.push_back(Ramp8(10));
  // Notes 0 to 47 use the first sample and 48 to 95 the second; the checks at 47 and 48 look at
  // both sides of the border.
  for (int k = 0; k < 96; ++k) ins.sampleMap[k] = k < 48 ? 0 : 1;
  ins.fadeout = 0x0345;
  ins.samples[1].volume = 99;  // above 64
  ins.samples[1].panning = 17;
  ins.samples[1].relativeNote = -3;
  ins.samples[1].finetune = -100;
  const Mxm x = ConvertToMxm(m);
  const size_t at = x.instrument(1);
  // The record starts with a 32-bit sample count, then one map byte for each of the 96 notes. 4 +
  // 96 = 0x64 is where the fadeout follows.
  EXPECT_EQ(x.u32(at), 2u);
  EXPECT_EQ(x.u8(at + 4 + 47), 0u);
  EXPECT_EQ(x.u8(at + 4 + 48), 1u);
  EXPECT_EQ(x.u16(at + 0x64), 0x0345u);
  // No envelopes: one point at full level (volume) and centre (panning).
  EXPECT_EQ(x.u8(at + 0x6A), 0u);
  EXPECT_EQ(x.u16(at + 0x6E + 2), 64u);
  // The panning envelope has the same layout as the volume envelope, 0x34 bytes further on.
  EXPECT_EQ(x.u8(at + 0x9E), 0u);
  EXPECT_EQ(x.u16(at + 0xA2 + 2), 32u);
  const size_t s = x.sample(1, 1);
  // A volume above 64 is cut to 64.
  EXPECT_EQ(x.u8(s + 0xA), 64u);
  EXPECT_EQ(x.u8(s + 0xB), 17u);
  // One signed value joins both tunings in 1/256 of a semitone. Finetune counts 1/128, so it is
  // doubled: -3 * 256 + 2 * -100 = -968.
  EXPECT_EQ(static_cast<int16_t>(x.u16(s + 0xC)), -3 * 256 - 200);
}

TEST(MxmWriter, NotesAutoVibratoAsNotPlayed) {
  Module m = Basic();
  m.instruments[0].vibratoDepth = 4;
  m.instruments[0].vibratoRate = 10;
  ConvertReport r;
  const Mxm x = ConvertToMxm(m, &r);
  ASSERT_EQ(r.notes.size(), 1u);
  EXPECT_EQ(r.notes[0], "instrument 1: auto-vibrato is not played");
  EXPECT_EQ(x.u8(x.instrument(1) + 0x066 + 2), 4u) << "kept in the record's unread bytes";
}

TEST(MxmWriter, EnvelopeSustainAndLoop) {
  Module m = Basic();
  Envelope& e = m.instruments[0].volume;
  e = {{{{0, 0}, {2, 64}, {6, 32}, {10, 48}}}, 4, 2, 1, 2, Envelope::kOn | Envelope::kLoop};
  Mxm x = ConvertToMxm(m);
  const size_t at = x.instrument(1);
  EXPECT_EQ(x.u8(at + 0x6A), 3u);
  // With the sustain flag off, the point number 2 given above must not be used. Pointing at the
  // last point has no effect, since the walk holds there anyway.
  EXPECT_EQ(x.u8(at + 0x6B), 3u) << "no sustain: the last point";
  EXPECT_EQ(x.u8(at + 0x6C), 1u);
  EXPECT_EQ(x.u8(at + 0x6D), 2u);
  // The ticks 0, 2, 6, 10 are stored as the differences 2, 4, 4.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(x.u16(at + 0x6E + 4 * i), (i == 0 ? 2u : 4u)) << i;
  // The loop repeats every 4 ticks, the loop end's value showing once a round.
  EXPECT_EQ(x.walkVolume(1, 16), (std::vector<int>{0, 32, 64, 56, 48, 40, 32, 56, 48, 40, 32, 56, 48, 40, 32, 56}));

  e.flags = Envelope::kOn | Envelope::kSustain;  // sustain on point 2 holds while the key is down
  // x is a snapshot of the converted file, so a change to the module needs a new conversion.
  x = ConvertToMxm(m);
  // Point 2 is reached at tick 6 and holds 32 while the key is down. Tick 9, the key-off, still
  // gives 32, then the value climbs by 4 a tick to 48.
  EXPECT_EQ(x.walkVolume(1, 14, 9), (std::vector<int>{0, 32, 64, 56, 48, 40, 32, 32, 32, 32, 36, 40, 44, 48}));
}

TEST(MxmWriter, EnvelopeLoopsTheLastPointCannotEnd) {
  // A loop that ends on the last point repeats (the player needs a point after it).
  Module m = Basic();
  // Copied as it is, this loop would stop at 0 for good, because the walk holds at the last point
  // before it looks at the loop. The wanted round is 48, 32, 16, 0, repeating every 4 ticks.
  m.instruments[0].volume = {{{{0, 64}, {4, 0}}}, 2, 0, 0, 1, Envelope::kOn | Envelope::kLoop};
  Mxm x = ConvertToMxm(m);
  EXPECT_EQ(x.walkVolume(1, 14), (std::vector<int>{64, 48, 32, 16, 0, 48, 32, 16, 0, 48, 32, 16, 0, 48}));

  // A one-point loop holds its point, key off or not.
  m.instruments[0].volume = {{{{0, 64}, {4, 32}, {8, 0}}}, 3, 0, 1, 1, Envelope::kOn | Envelope::kLoop};
  // With loop start and end both 1 and point 2 still behind them, the walk would give 24 right
  // after 32. The writer has to turn such a loop into a plain hold.
  x = ConvertToMxm(m);
  const auto held = x.walkVolume(1, 40, 10);
  EXPECT_EQ(std::vector<int>(held.begin(), held.begin() + 5), (std::vector<int>{64, 56, 48, 40, 32}));
  for (size_t k = 4; k < held.size(); ++k) EXPECT_EQ(held[k], 32) << k;

  // Twelve points leave no room: said in the notes.
  Envelope full{};
  for (int i = 0; i < 12; ++i) full.points[i] = {static_cast<uint16_t>(4 * i), static_cast<uint16_t>(i * 5)};
  // Repeating a loop that ends on the last point takes one more point. The record has room for 12:
  // 0x6E + 12 * 4 = 0x9E, where the panning envelope begins.
  full.count = 12, full.loopStart = 3, full.loopEnd = 11, full.flags = Envelope::kOn | Envelope::kLoop;
  m.instruments[0].volume = full;
  ConvertReport r;
  ConvertToMxm(m, &r);
  ASSERT_EQ(r.notes.size(), 1u);
  EXPECT_NE(r.notes[0].find("cannot repeat"), std::string::npos);
}

TEST(MxmWriter, EnvelopeTicksThatDoNotIncreaseAreSpread) {
  Module m = Basic();
  // The first two points share tick 0. The second moves to tick 1, so the lengths become 1 and 4
  // and the third point still falls on tick 5. A length of 0 would make the player's interpolation
  // divide by zero.
  m.instruments[0].volume = {{{{0, 64}, {0, 32}, {5, 0}}}, 3, 0, 0, 0, Envelope::kOn};
  ConvertReport r;
  const Mxm x = ConvertToMxm(m, &r);
  EXPECT_EQ(x.u16(x.instrument(1) + 0x6E), 1u);  // never a segment of 0 ticks
  EXPECT_EQ(x.u16(x.instrument(1) + 0x72), 4u);
  EXPECT_EQ(r.notes.size(), 1u);
}

// --- samples in the card's memory -------------------------------------------------

// The headroom lowers what an instrument's volume envelope gives full volume
// (and the constant level of one without an envelope), nothing else: the
// envelope's shape, the panning, the volumes that effects set and slide.
TEST(MxmWriter, HeadroomScalesTheVolumeEnvelopesOnly) {
  Module m = Basic();
  m.instruments[0].volume = {{{{0, 0}, {2, 64}, {6, 33}, {10, 48}}}, 4, 2, 1, 2, Envelope::kOn | Envelope::kLoop};
  m.instruments[0].panning = {{{{0, 10}, {4, 60}}}, 2, 0, 0, 0, Envelope::kOn};
  m.instruments.push_back(WithSample(Ramp8(50)));
  // Sets a volume in the volume column and by effect, so the comparison of whole files shows that
  // headroom leaves both alone.
  m.at(0, 0, 0) = {49, 1, 0x50, 0x0C, 0x40};
  struct Case {
    double db;
    std::vector<int> envelope;  // the volume envelope's values; the second instrument's level
    int level;
  };
  // 6 dB halves the level and 12 dB quarters it, rounded to the nearest: 33 becomes about 16.5 and
  // is stored as 17, then about 8.3 and is stored as 8.
  const Case cases[] = {{0, {0, 64, 33, 48}, 64}, {6, {0, 32, 17, 24}, 32}, {12, {0, 16, 8, 12}, 16}};
  const Mxm plain = ConvertToMxm(m);
  for (const Case& c : cases) {
    std::vector<uint8_t> out;
    ConvertReport r;
    std::string error;
    ASSERT_TRUE(WriteMxm(ThroughFile(m), out, r, error, c.db)) << error;
    // A copy of out, so the offsets read through x stay right while out is patched below.
    const Mxm x{out};
    const size_t at = x.instrument(1);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(x.u16(at + 0x6E + 4 * i + 2), static_cast<uint32_t>(c.envelope[i])) << c.db << " dB, point " << i;
      EXPECT_EQ(x.u16(at + 0x6E + 4 * i), plain.u16(at + 0x6E + 4 * i)) << "the ticks stay";
    }
    EXPECT_EQ(x.u16(x.instrument(2) + 0x6E + 2), static_cast<uint32_t>(c.level)) << c.db << " dB";
    EXPECT_EQ(r.envelopeLevel, c.level);
    EXPECT_EQ(FormatReport(r).find("levels: ") != std::string::npos, c.db > 0) << FormatReport(r);
    // Everything but the volume envelopes' values is as without headroom.
    for (int n = 1; n <= 2; ++n)
      for (size_t k = 0; k < 4; ++k) out[x.instrument(n) + 0x6E + 4 * k + 2] = plain.b[plain.instrument(n) + 0x6E + 4 * k + 2];
    // The value bytes of four points in each volume envelope were just replaced by the plain ones.
    // One byte per value is enough, as the values do not pass 64. A difference left anywhere else
    // fails here.
    EXPECT_EQ(out, plain.b) << c.db << " dB";
  }
  std::vector<uint8_t> out;
  ConvertReport r;
  std::string error;
  // Negative headroom would be a gain and is refused, as is 24.5 dB, while the 12 dB used above is
  // accepted.
  for (const double db : {-1.0, 24.5}) EXPECT_FALSE(WriteMxm(ThroughFile(m), out, r, error, db)) << db;
}

TEST(MxmWriter, PingPong16BitSample) {
  Module m = Basic();
  Sample s = Ramp16(300);
  s.type |= Sample::kLoopPingPong;
  s.loopStart = 100, s.loopLength = 150;
  m.instruments[0].samples.push_back(s);
  ConvertReport r;
  const Mxm x = ConvertToMxm(m, &r);
  const auto card = x.card();
  const size_t h = x.sample(1, 1);
  const uint32_t start = x.u24(h), loop = x.u24(h + 3), end = x.u24(h + 6);
  EXPECT_EQ(x.u8(h + 9), 0x1Cu);  // 16-bit, loop, bidirectional
  EXPECT_EQ(loop, start + 100);
  // The end is loop start plus length, 100 + 150, and not the 300 points of the sample. Playback
  // never gets past the loop, so the end lies there.
  EXPECT_EQ(end, start + 250);
  for (uint32_t k = 0; k < 250; ++k) EXPECT_EQ(Mxm::Point16(card, start + k), s.data[k]) << k;
  // A voice reading near the end needs one point beyond it. For a loop that turns back this is the
  // last point again, for a forward loop the loop start, and without a loop 0.
  EXPECT_EQ(Mxm::Point16(card, end), s.data[249]) << "the guard point repeats the turning point";
  // 8-bit sample (100 points, no loop) first, then the 16-bit part on a word.
  EXPECT_EQ(r.bytes8, 102u);
  // 100 points and a guard make 101 bytes, rounded up to 102 so that the 16-bit part starts on a
  // whole word. The address counts words, hence 51.
  EXPECT_EQ(start, (102u >> 1));
  EXPECT_EQ((x.u32(0x20) + 2 * x.u32(0x24)) % 16, 0u);
  const size_t h8 = x.sample(1, 0);
  EXPECT_EQ(x.u24(h8), 0u);
  EXPECT_EQ(x.u24(h8 + 6), 100u);
  EXPECT_EQ(x.u8(h8 + 9), 0u);
  EXPECT_EQ(Mxm::Point8(card, 100), 0) << "silence after a sample without loop";
  for (uint32_t k = 0; k < 100; ++k) EXPECT_EQ(Mxm::Point8(card, k), m.instruments[0].samples[0].data[k]);
}

TEST(MxmWriter, ForwardLoopEndsAtItsLoopEnd) {
  Module m = Basic();
  Sample& s = m.instruments[0].samples[0];
  s.type = Sample::kLoopForward;
  s.loopStart = 20, s.loopLength = 30;
  const Mxm x = ConvertToMxm(m);
  const auto card = x.card();
  const size_t h = x.sample(1, 0);
  EXPECT_EQ(x.u8(h + 9), 0x08u);
  EXPECT_EQ(x.u24(h + 3), 20u);
  EXPECT_EQ(x.u24(h + 6), 50u);
  EXPECT_EQ(Mxm::Point8(card, 50), s.data[20]) << "the guard point is the loop start";
  // 50 points and the guard are 51 bytes, padded to the next multiple of 16.
  EXPECT_EQ(x.u32(0x20), 64u) << "points past the loop end are not kept; 16-byte blocks";
}

TEST(MxmWriter, SixteenBitSamplesSkipToTheNextBank) {
  Module m = Basic();
  m.instruments[0].samples[0] = Ramp8(200000);
  Instrument wide = WithSample(Ramp16(40000));
  wide.samples.push_back(Ramp16(1000));
  m.instruments.push_back(wide);
  ConvertReport r;
  const Mxm x = ConvertToMxm(m, &r);
  const auto card = x.card();
  // A sample must lie within one bank, with its guard point. The second one follows directly:
  // 40000 points plus one guard put it 40001 words further.
  const uint32_t a = x.u24(x.sample(2, 0)), b = x.u24(x.sample(2, 1));
  // 200001 bytes of 8-bit points leave 62143 bytes of bank 0: too few for 40001 words.
  EXPECT_EQ(a, 0x40000u);
  EXPECT_EQ(b, 0x40000u + 40001);
  for (uint32_t k = 0; k < 40000; k += 997) EXPECT_EQ(Mxm::Point16(card, a + k), wide.samples[0].data[k]);
  for (uint32_t k = 0; k < 1000; ++k) EXPECT_EQ(Mxm::Point16(card, b + k), wide.samples[1].data[k]);
  // 200000 points and a guard, rounded up to even. The gap skipped to reach the next bank is not
  // counted.
  EXPECT_EQ(r.bytes8, 200002u);
}

TEST(MxmWriter, DeltaCodingRunsAcrossSamples) {
  Module m = Basic();
  m.instruments[0].samples = {Ramp8(5), Ramp8(7)};
  const Mxm x = ConvertToMxm(m);
  const uint32_t block = x.u32(0x1C);
  // Stored bytes are differences from the previous point of the part, guard points included.
  const int want[] = {0, 7, 7, 7, 7, -28, 0, 7, 7, 7, 7, 7, 7, -42};
  for (size_t k = 0; k < std::size(want); ++k)
    EXPECT_EQ(static_cast<int8_t>(x.u8(block + k)), want[k]) << k;
}

TEST(MxmWriter, RefusesWhatDoesNotFitThePlayer) {
  std::vector<uint8_t> out;
  ConvertReport r;
  std::string error;
  Module big = Basic();
  // The modules here go to WriteMxm without the trip through a file, because the XM reader would
  // itself refuse 33 channels or 129 instruments. Two samples of 600000 bytes pass the 1048576
  // bytes of the card together, though each would fit alone.
  big.instruments[0].samples[0] = Ramp8(600000);
  big.instruments.push_back(WithSample(Ramp8(600000)));
  EXPECT_FALSE(WriteMxm(big, out, r, error));
  EXPECT_NE(error.find("1 MB"), std::string::npos) << error;

  Module longWide = Basic();
  // 280000 bytes would fit in the card's 1 MB, but a bank holds 131072 words and a 16-bit sample
  // cannot cross into the next.
  longWide.instruments[0].samples[0] = Ramp16(140000);
  EXPECT_FALSE(WriteMxm(longWide, out, r, error));
  EXPECT_NE(error.find("bank"), std::string::npos) << error;

  Module channels = Basic(33);
  EXPECT_FALSE(WriteMxm(channels, out, r, error));
  EXPECT_NE(error.find("33 channels"), std::string::npos) << error;

  Module instruments = Basic();
  instruments.instruments.resize(129);
  EXPECT_FALSE(WriteMxm(instruments, out, r, error));
  EXPECT_NE(error.find("129 instruments"), std::string::npos) << error;
}

// --- mxmtool convert ----------------------------------------------------------------

#ifdef HORIZON_MXMTOOL
TEST(MxmtoolConvert, WritesOnlyWhatIsComplete) {
  // The process number in the name keeps test runs at the same time out of each other's files.
  const auto dir = std::filesystem::temp_directory_path() / ("xm_convert_test_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto xmPath = dir / "in.xm", mxmPath = dir / "out.mxm";
  auto write = [&](const std::vector<uint8_t>& b) {
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before the tool is started on it.
    std::ofstream(xmPath, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<long>(b.size()));
  };
  auto run = [&] {
    // Both output streams go to the log, which the test reads for the report.
    const std::string cmd = std::string(HORIZON_MXMTOOL) + " convert " + xmPath.string() + " " +
                            mxmPath.string() + " >" + (dir / "log").string() + " 2>&1";
    return std::system(cmd.c_str());
  };
  Module m = Basic();
  m.at(0, 0, 0) = {49, 1, 0, 0x01, 0x10};
  write(WriteXm(m));
  ASSERT_EQ(run(), 0);
  std::ifstream log(dir / "log");
  const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("dropped: 1xx portamento up, 1 time, first at order 0 row 0 channel 0"), std::string::npos)
      << text;
  EXPECT_TRUE(std::filesystem::exists(mxmPath));

  // The file of the good run has to go first, or its presence would be taken for output of the
  // failed run.
  std::filesystem::remove(mxmPath);
  auto bad = WriteXm(m);
  // Ten bytes off the end cut into the sample data, which the reader refuses.
  bad.resize(bad.size() - 10);
  write(bad);
  EXPECT_NE(run(), 0);
  EXPECT_FALSE(std::filesystem::exists(mxmPath));
  // Neither the finished name nor the partial file may be left behind after a failure.
  EXPECT_FALSE(std::filesystem::exists(dir / "out.mxm.part"));
  std::filesystem::remove_all(dir);
}
#endif

}  // namespace
}  // namespace xm

// The card driver against the emulated GF1: reset, upload, volume changes,
// the port sequence of a note start, the bounded ramp wait, a note that
// sounds at its pitch, and the demo's song the same through every renderer.
#include "music/gus_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "mxm_player_fixture.h"
#include "platform/gf1/gf1.h"

namespace {

constexpr uint16_t kBase = 0x240;

class GusDriver : public mxmtest::PlayerFixture {
 protected:
  void StartWithCard(mxmtest::Module& m) {
    ASSERT_EQ(Load(m, kBase), 1u);
    music::StartMusic(0);
    started = true;
  }
  uint8_t CardRead8(uint8_t voice, uint8_t r) {
    machine.Out8(kBase + 0x102, voice);
    machine.Out8(kBase + 0x103, r);
    return machine.In8(kBase + 0x105);
  }
  uint16_t CardRead16(uint8_t voice, uint8_t r) {
    machine.Out8(kBase + 0x102, voice);
    machine.Out8(kBase + 0x103, r);
    return machine.In16(kBase + 0x104);
  }
  // Every port access while fn runs, as lines "out 103 0D", "in 105 =01".
  template <class Fn>
  std::vector<std::string> Trace(Fn fn) {
    std::vector<std::string> lines;
    machine.portTrace = [&](bool write, uint16_t port, uint32_t value, int width) {
      char buf[40];
      const bool card = port >= kBase + 0x100;
      const unsigned off = card ? port - kBase : port;
      if (write)
        std::snprintf(buf, sizeof buf, width == 16 ? "outw %03X %04X" : "out %03X %02X", off, value);
      else if (card && off == 0x107)
        std::snprintf(buf, sizeof buf, "in 107");  // the delay: whatever the memory holds
      else
        std::snprintf(buf, sizeof buf, width == 16 ? "inw %03X =%04X" : "in %03X =%02X", off, value);
      lines.emplace_back(buf);
    };
    fn();
    machine.portTrace = nullptr;
    return lines;
  }

  platform::Gf1 card{machine, kBase};
};

mxmtest::Module OneNote(uint32_t channels = 1) {
  mxmtest::Module m;
  m.channels = channels;
  m.instruments.push_back(mxmtest::Instrument::Simple(0, 1000));
  m.instruments[0].samples[0].end = 1000;
  m.patterns.push_back(mxmtest::Pattern(4).At(0, mxmtest::Ev(0).Note(49, 1)));
  m.samples8.assign(1024, 0x10);
  return m;
}

TEST_F(GusDriver, ResetMakesAtLeastFourteenVoicesActive) {
  mxmtest::Module m = OneNote();
  ASSERT_EQ(Load(m, kBase), 1u);
  struct Case { uint32_t n, voices; };
  for (const Case c : {Case{4, 14}, Case{14, 14}, Case{20, 20}, Case{32, 32}}) {
    music::ResetVoices(c.n);
    EXPECT_EQ(uint32_t{S().voiceCount}, c.voices);  // a copy: the record is packed
    EXPECT_EQ(card.ActiveVoices(), c.voices);
    for (uint8_t v : {0, 13, 31}) {
      EXPECT_EQ(CardRead8(v, 0x80) & 3, 3) << "voice " << int(v) << " stopped";
      EXPECT_EQ(CardRead8(v, 0x8D) & 3, 3);
      EXPECT_EQ(CardRead8(v, 0x86), 0x3F);
      EXPECT_EQ(CardRead16(v, 0x89), 0);
    }
    EXPECT_EQ(CardRead8(0, 0x4C), 7);
  }
}

TEST_F(GusDriver, UploadWritesWholeSixteenByteBlocksOnly) {
  mxmtest::Module m = OneNote();
  ASSERT_EQ(Load(m, kBase), 1u);
  std::vector<uint8_t> data(40);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(0xA0 + i);
  std::memcpy(machine.Ptr(0x100000), data.data(), data.size());
  struct Case { uint32_t bytes, written; };
  for (const Case c : {Case{31, 16}, Case{15, 0}, Case{32, 32}}) {
    size_t writes = 0;
    for (const std::string& line : Trace([&] { music::UploadSamples(0x100000, c.bytes); }))
      writes += line.rfind("out 107", 0) == 0;
    EXPECT_EQ(writes, c.written) << c.bytes << " bytes";
    for (uint32_t i = 0; i < c.written; ++i) EXPECT_EQ(card.Peek(i), data[i]);
  }
  // Register select 45h, voice select 1Eh and 2Ah in memory: the card holds the samples already.
  machine.Out8(kBase + 0x103, 0x43);
  machine.Out16(kBase + 0x104, 0);
  machine.Out8(kBase + 0x107, 0x2A);
  machine.Out8(kBase + 0x103, 0x45);
  machine.Out8(kBase + 0x102, 0x1E);
  const std::vector<std::string> lines = Trace([&] { music::UploadSamples(0x100000, 32); });
  EXPECT_EQ(lines, (std::vector<std::string>{"in 103 =45", "in 102 =1E", "in 107"}));
  EXPECT_EQ(card.Peek(0), 0x2A);
}

TEST_F(GusDriver, SmallVolumeChangesJumpLargeOnesRamp) {
  mxmtest::Module m = OneNote();
  ASSERT_EQ(Load(m, kBase), 1u);
  music::ResetVoices(14);
  struct Case { uint16_t from, to; bool ramped; uint8_t low, high, direction; };
  for (const Case c : {Case{0x8000, 0x8FFF, false, 0, 0, 0}, Case{0x8000, 0x9000, true, 0x80, 0x90, 0x00},
                       Case{0xE000, 0x0000, true, 0x10, 0xE0, 0x40}, Case{0x0000, 0xFFF0, true, 0x10, 0xFC, 0x00},
                       Case{0x9000, 0x8000, true, 0x80, 0x90, 0x40}}) {
    SCOPED_TRACE(testing::Message() << std::hex << c.from << " -> " << c.to);
    machine.Out8(kBase + 0x102, 2);
    machine.Out8(kBase + 0x103, 0x09);
    machine.Out16(kBase + 0x104, c.from);
    const std::vector<std::string> lines = Trace([&] { music::SetVoiceVolume(c.to); });
    if (!c.ramped) {
      EXPECT_EQ(lines.size(), 4u);  // read the volume, write it
      EXPECT_EQ(CardRead16(2, 0x89), c.to & 0xFFF0);
      continue;
    }
    char low[16], high[16], dir[16];
    std::snprintf(low, sizeof low, "out 105 %02X", c.low);
    std::snprintf(high, sizeof high, "out 105 %02X", c.high);
    std::snprintf(dir, sizeof dir, "out 105 %02X", c.direction);
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_EQ(lines[2], "out 103 07");
    EXPECT_EQ(lines[3], low);
    EXPECT_EQ(lines[5], high);
    EXPECT_EQ(lines[6], "out 103 0D");
    EXPECT_EQ(lines[7], dir);
    EXPECT_EQ(lines[15], dir);
    // The card ramps to the bound.
    for (int i = 0; i < 2000 && !(CardRead8(2, 0x8D) & 1); ++i) {}
    EXPECT_EQ(CardRead16(2, 0x89), (c.direction ? c.low : c.high) << 8);
  }
}

TEST_F(GusDriver, PortSequenceOfANoteStart) {
  mxmtest::Module m = OneNote();
  StartWithCard(m);
  machine.Cli();  // the ticks are stepped by hand
  music::SequencerTick();
  std::vector<std::string> lines = Trace([] { music::UpdateVoices(); });
  // The polls of the ramp wait: the first and the one that found the ramp stopped.
  std::vector<std::string> seen;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == "out 103 8D" && i + 3 < lines.size() && lines[i + 2] == "out 103 8D") {
      ++i;
      continue;
    }
    seen.push_back(lines[i]);
  }
  const std::vector<std::string> delay(7, "in 107");
  std::vector<std::string> expected;
  auto add = [&](std::initializer_list<const char*> l) { expected.insert(expected.end(), l.begin(), l.end()); };
  // Stop pass: stop the voice, ramp it down.
  add({"out 102 00", "out 103 00", "out 105 03"});
  expected.insert(expected.end(), delay.begin(), delay.end());
  add({"out 105 03", "out 103 07", "out 105 04", "out 103 08", "out 105 FC", "out 103 0D", "out 105 40"});
  expected.insert(expected.end(), delay.begin(), delay.end());
  add({"out 105 40"});
  // Wait pass.
  add({"out 102 00", "out 103 8D", "in 105 =41"});
  // Update pass: loop start 0, end 1000, start at 0, direction kept, mode 0.
  add({"out 102 00", "out 103 02", "outw 104 0000", "out 103 03", "outw 104 0000", "out 103 04", "outw 104 0007",
       "out 103 05", "outw 104 D000", "out 103 0A", "outw 104 0000", "out 103 0B", "outw 104 0000", "out 103 80",
       "in 105 =03", "out 103 00", "out 105 00", "out 103 80", "in 105 =00"});
  // Pan 128 >> 4, frequency of note 49 at 14 voices, volume 0xEFFF by a ramp from the floor.
  add({"out 103 0C", "out 105 08", "out 103 01", "outw 104 00C2", "out 103 89", "inw 104 =0400", "out 103 07",
       "out 105 10", "out 103 08", "out 105 EF", "out 103 0D", "out 105 00"});
  expected.insert(expected.end(), delay.begin(), delay.end());
  add({"out 105 00"});
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(Ch(0).restart, 0);
  EXPECT_EQ(Ch(0).newSample, 0);
  EXPECT_EQ(int32_t{Ch(0).startOffset}, -1);  // a copy: the record is packed
}

TEST_F(GusDriver, StartOffsetBeyondTheEndStartsOneBeforeIt) {
  mxmtest::Module m = OneNote();
  m.patterns[0] = mxmtest::Pattern(4).At(0, mxmtest::Ev(0).Note(49, 1).Fx(0x09, 0x10));  // offset 0x1000
  StartWithCard(m);
  machine.Cli();
  music::SequencerTick();
  music::UpdateVoices();
  const uint32_t pos = (uint32_t{CardRead16(0, 0x8A)} << 7) | (CardRead16(0, 0x8B) >> 9);
  EXPECT_GE(pos, 999u);  // started at 999; the card holds it at the end
  EXPECT_LE(pos, 1000u);
}

TEST_F(GusDriver, WithoutACardNoPortIsTouched) {
  mxmtest::Module m = OneNote(4);
  ASSERT_EQ(Load(m, 0), 1u);
  music::StartMusic(0);
  started = true;
  std::set<uint16_t> ports;
  static int ticks;
  ticks = 0;
  music::gTickObserver = [] { ++ticks; };
  machine.portTrace = [&](bool, uint16_t port, uint32_t, int) { ports.insert(port); };
  const uint32_t clock0 = music::MusicClock();
  machine.Spend(platform::SecondsToClock(1.0));
  const uint32_t clock1 = music::MusicClock();
  machine.portTrace = nullptr;
  music::gTickObserver = nullptr;
  EXPECT_EQ(ports, (std::set<uint16_t>{0x20, 0x40, 0x43}));  // the PIC and the timer only
  EXPECT_NEAR(static_cast<double>(clock1 - clock0), platform::kPitHz, S().tickCounts);
  EXPECT_NEAR(ticks, 48, 1);  // 125 beats per minute, the first tick 65536 counts after the start
  EXPECT_EQ(Ch(0).active, 1);
}

// A port where the card does not answer (reads 0): the ramp wait gives up
// after a bounded number of reads and the tick completes.
TEST(GusDriverNoCard, RampWaitIsBounded) {
  class Silent final : public platform::PortDevice {
   public:
    uint8_t In8(uint16_t) override { return 0; }
    void Out8(uint16_t, uint8_t) override {}
  };
  for (bool dead : {false, true}) {
    SCOPED_TRACE(dead ? "a card that reads 0" : "open bus");
    platform::Machine machine;
    platform::ScopedMachine scope(machine);
    Silent silent;
    if (dead) {
      machine.MapPorts(kBase, kBase + 0x0F, &silent);
      machine.MapPorts(kBase + 0x100, kBase + 0x10F, &silent);
    }
    mxmtest::Module m = OneNote(3);
    const std::vector<uint8_t> file = m.Build();
    std::memcpy(machine.Ptr(0x300000), file.data(), file.size());
    ASSERT_EQ(music::LoadModule(0x200000, 65536, 0x300000, kBase), 1u);
    music::StartMusic(0);
    static int ticks;
    ticks = 0;
    music::gTickObserver = [] { ++ticks; };
    size_t polls = 0;
    machine.portTrace = [&](bool write, uint16_t port, uint32_t, int) { polls += !write && port == kBase + 0x105; };
    machine.Spend(platform::SecondsToClock(0.5));
    machine.portTrace = nullptr;
    music::StopMusic();
    music::gTickObserver = nullptr;
    EXPECT_GE(ticks, 20);  // every tick completed, none was dropped
    if (dead) EXPECT_GE(polls, 20 * music::kRampWaitReads);
  }
}

// Player, driver and card together: note 49 on a looped 64-point sine sounds
// at 8363 / 64 Hz (the card's rate at 14 voices over the frequency value 194).
TEST_F(GusDriver, NoteSoundsAtItsPitch) {
  mxmtest::Module m = OneNote();
  m.samples8.resize(80);
  for (int i = 0; i < 80; ++i)
    m.samples8[static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<int8_t>(std::lround(90 * std::sin(i * M_PI / 32))));
  m.instruments[0].samples[0] = mxmtest::Sample{0, 0, 64, 0x08, 64, 128, 0};
  m.patterns[0] = mxmtest::Pattern(64).At(0, mxmtest::Ev(0).Note(49, 1));
  StartWithCard(m);
  machine.Spend(platform::SecondsToClock(0.3));
  std::vector<int16_t> sink;
  card.RunTo(machine.Now());
  while (card.Take(sink, SIZE_MAX)) sink.clear();
  machine.Spend(platform::SecondsToClock(1.0));
  card.RunTo(machine.Now());
  std::vector<int16_t> out;
  while (card.Take(out, SIZE_MAX)) {}
  int crossings = 0;
  size_t first = 0, last = 0;
  for (size_t i = 2; i < out.size(); i += 2)
    if (out[i - 2] < 0 && out[i] >= 0) {
      if (!crossings) first = i / 2;
      last = i / 2;
      ++crossings;
    }
  ASSERT_GT(crossings, 100);
  const double hz = (crossings - 1) * 44100.0 / static_cast<double>(last - first);
  EXPECT_NEAR(hz, 44100.0 * 97 / 512 / 64, 0.2);
  EXPECT_NEAR(hz, 8363.0 / 64, 0.5);
}

std::vector<uint8_t> DemoSong() {
  const std::filesystem::path path = std::filesystem::path(HORIZON_BUILD_DIR) / "data" / "module.mxm";
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The card's output (interleaved stereo, 44.1 kHz) of `tenths` tenths of a
// second of the song from `order`; reference, vector: the renderer's switches.
std::vector<int16_t> PlaySong(const std::vector<uint8_t>& song, uint32_t order, int tenths, bool reference = true,
                              bool vector = false) {
  platform::Machine m;
  platform::ScopedMachine scope(m);
  platform::Gf1 card(m, kBase);
  card.UseReference(reference);
  card.UseVectorUnit(vector);
  std::copy(song.begin(), song.end(), m.Ptr(0x200000));
  EXPECT_EQ(music::LoadModule(0x100000, 65536, 0x200000, kBase), 1u);
  music::StartMusic(order);
  std::vector<int16_t> out;
  for (int i = 0; i < tenths; ++i) {
    m.Spend(platform::kPitHz / 10);
    card.RunTo(m.Now());
    while (card.Take(out, SIZE_MAX)) {}
  }
  music::StopMusic();
  return out;
}

// The player and driver drive the card as the demo does (ramp waits between
// the voices' writes, reads of the moving registers), which the voice-by-voice
// renderers answer by bringing single voices up to date: the song from three
// places sounds bit for bit as the frame-by-frame reference makes it.
TEST(GusSong, SoundsTheSameThroughEveryRenderer) {
  const std::vector<uint8_t> song = DemoSong();
  ASSERT_FALSE(song.empty()) << "the demo's song is not built";
  for (uint32_t order : {0u, 9u, 17u}) {
    SCOPED_TRACE(testing::Message() << "from order " << order);
    const std::vector<int16_t> reference = PlaySong(song, order, 40);
    ASSERT_GT(reference.size(), 2 * 44100u * 3);
    EXPECT_GT(std::count_if(reference.begin(), reference.end(), [](int16_t x) { return std::abs(x) > 1000; }),
              static_cast<long>(reference.size() / 10));
    EXPECT_EQ(PlaySong(song, order, 40, false, false), reference);
    EXPECT_EQ(PlaySong(song, order, 40, false, true), reference);
  }
}

// The show stops as position 21 begins: position 20's last chord has died
// away by then. And the channels stand apart in the stereo image.
TEST(GusSong, TheShowsLastPositionEndsInSilenceInStereo) {
  const std::vector<uint8_t> song = DemoSong();
  ASSERT_FALSE(song.empty()) << "the demo's song is not built";
  // The samples' upload takes the card a second or so before the music starts.
  const std::vector<int16_t> out = PlaySong(song, 20, 100);
  const size_t start = static_cast<size_t>(
      std::find_if(out.begin(), out.end(), [](int16_t x) { return x != 0; }) - out.begin()) & ~size_t{1};
  ASSERT_GE(out.size(), start + 2 * 44100u * 768 / 100) << "a position is 7.68 s";
  const auto level = [&](double from, double to) {  // mean square of both sides, in dB below full scale
    double sum = 0;
    const size_t a = start + 2 * static_cast<size_t>(from * 44100), b = start + 2 * static_cast<size_t>(to * 44100);
    for (size_t k = a; k < b; ++k) sum += static_cast<double>(out[k]) * out[k];
    return 10 * std::log10(sum / static_cast<double>(b - a) / (32768.0 * 32768.0));
  };
  const double body = level(0, 5), tail = level(7.28, 7.68);
  EXPECT_GT(body, -25);
  EXPECT_LT(tail, body - 25) << "body " << body << " dB, tail " << tail << " dB";
  double lr = 0, ll = 0, rr = 0;
  for (size_t k = start; k + 1 < start + 2 * 44100u * 5; k += 2) {
    lr += static_cast<double>(out[k]) * out[k + 1];
    ll += static_cast<double>(out[k]) * out[k];
    rr += static_cast<double>(out[k + 1]) * out[k + 1];
  }
  EXPECT_LT(lr / std::sqrt(ll * rr), 0.97);  // a mix with every channel in the middle comes to 0.99
}

}  // namespace

// The emulated GF1 measured from its output: pitch, ramps, loops, 16-bit
// data, the volume and pan curves and the output rate.
#include "platform/gf1/gf1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/machine.h"

namespace platform {
namespace {

constexpr uint16_t kBase = 0x240;

class Gf1Test : public ::testing::Test {
 protected:
  void Reg8(uint8_t r, uint8_t v) {
    m.Out8(kBase + 0x103, r);
    m.Out8(kBase + 0x105, v);
  }
  void Reg16(uint8_t r, uint16_t v) {
    m.Out8(kBase + 0x103, r);
    m.Out16(kBase + 0x104, v);
  }
  uint8_t Read8(uint8_t r) {
    m.Out8(kBase + 0x103, r);
    return m.In8(kBase + 0x105);
  }
  uint16_t Read16(uint8_t r) {
    m.Out8(kBase + 0x103, r);
    return m.In16(kBase + 0x104);
  }
  void Select(uint8_t voice) { m.Out8(kBase + 0x102, voice); }
  void Poke(uint32_t a, uint8_t b) {
    Reg16(0x43, static_cast<uint16_t>(a));
    Reg8(0x44, static_cast<uint8_t>(a >> 16));
    m.Out8(kBase + 0x107, b);
  }
  uint8_t PeekPort(uint32_t a) {
    Reg16(0x43, static_cast<uint16_t>(a));
    Reg8(0x44, static_cast<uint8_t>(a >> 16));
    return m.In8(kBase + 0x107);
  }
  // A 20-bit address (and 4-bit fraction) into register pair r, r + 1.
  void Address(uint8_t r, uint32_t address, uint32_t fraction = 0) {
    Reg16(r, static_cast<uint16_t>((address >> 7) & 0x1FFF));
    Reg16(static_cast<uint8_t>(r + 1), static_cast<uint16_t>(((address << 9) | (fraction << 5)) & 0xFFFF));
  }
  // Out of reset with the DAC on, n active voices, every voice stopped.
  void PowerUp(uint32_t voices = 14) {
    Reg8(0x4C, 0x07);
    Reg8(0x0E, static_cast<uint8_t>((voices - 1) | 0xC0));
    m.Out8(kBase, 0x08);
  }
  // Voice v plays [start, end) with the given control bits, frequency and volume.
  void Play(uint8_t v, uint32_t start, uint32_t end, uint8_t control, uint16_t fc, uint16_t volume = 0xFFF0,
            uint8_t pan = 7) {
    Select(v);
    Address(0x02, start);
    Address(0x04, end);
    Address(0x0A, start);
    Reg16(0x01, fc);
    Reg16(0x09, volume);
    Reg8(0x0C, pan);
    Reg8(0x00, control);
  }
  // All frames made during the next `seconds` of machine time.
  std::vector<int16_t> Render(double seconds) {
    card.RunTo(m.Now());
    Drain();
    m.Spend(SecondsToClock(seconds));
    card.RunTo(m.Now());
    std::vector<int16_t> out;
    while (card.Take(out, SIZE_MAX) != 0) {}
    return out;
  }
  void Drain() {
    std::vector<int16_t> sink;
    while (card.Take(sink, SIZE_MAX) != 0) sink.clear();
  }

  Machine m;
  Gf1 card{m, kBase};
};

// Rising zero crossings of one side per second.
double Frequency(const std::vector<int16_t>& frames, double rate, int side = 0) {
  int crossings = 0;
  size_t first = 0, last = 0;
  for (size_t i = 2 + side; i < frames.size(); i += 2)
    if (frames[i - 2] < 0 && frames[i] >= 0) {
      if (!crossings) first = i / 2;
      last = i / 2;
      ++crossings;
    }
  return crossings > 1 ? (crossings - 1) * rate / static_cast<double>(last - first) : 0;
}

TEST_F(Gf1Test, LoopedSamplePlaysAtTheDocumentedFrequency) {
  // One period of a sine in 64 bytes; frequency control 1024 steps one point per frame.
  for (uint32_t i = 0; i < 65; ++i)
    Poke(0x1000 + i, static_cast<uint8_t>(static_cast<int8_t>(std::lround(100 * std::sin(i * M_PI / 32)))));
  struct Case { uint32_t voices; uint16_t fc; };
  for (const Case c : {Case{14, 1024}, Case{14, 3001}, Case{32, 1024}, Case{20, 512}, Case{14, 8192}}) {
    SCOPED_TRACE(testing::Message() << c.voices << " voices, fc " << c.fc);
    PowerUp(c.voices);
    Play(0, 0x1000, 0x1040, 0x08, c.fc);
    const double rate = Gf1::RateHz(c.voices);
    const std::vector<int16_t> out = Render(1.0);
    EXPECT_NEAR(static_cast<double>(out.size() / 2), rate, 1.0);
    const double expected = rate * (c.fc >> 1) / 512.0 / 64.0;  // bit 0 of the value is not used
    EXPECT_NEAR(Frequency(out, rate), expected, expected * 0.002);
  }
}

TEST_F(Gf1Test, OutputRateFollowsTheActiveVoices) {
  struct Case { uint8_t reg; double hz; };
  for (const Case c : {Case{0xCD, 44100}, Case{0xDF, 19293.75}, Case{0xDB, 22050}, Case{0xC3, 44100}}) {
    Reg8(0x0E, c.reg);
    EXPECT_EQ(Read8(0x8E), c.reg < 0xCD ? 0xCD : c.reg);
    const std::vector<int16_t> out = Render(2.0);
    EXPECT_NEAR(static_cast<double>(out.size() / 2), 2 * c.hz, 1.0) << std::hex << int(c.reg);
  }
}

TEST_F(Gf1Test, TakeStopsAtAChangeOfRate) {
  PowerUp(14);
  m.Spend(1000);
  Reg8(0x0E, 0xDF);
  m.Spend(1000);
  card.RunTo(m.Now());
  std::vector<int16_t> out;
  uint32_t voices = 0;
  const size_t first = card.Take(out, SIZE_MAX, &voices);
  EXPECT_EQ(voices, 14u);
  const size_t second = card.Take(out, SIZE_MAX, &voices);
  EXPECT_EQ(voices, 32u);
  EXPECT_GT(first, 0u);
  EXPECT_NEAR(static_cast<double>(second), 1000 * 19293.75 / kPitHz, 1.0);
}

// A ramp takes ceil(range / increment) steps, one every 1, 8, 64 or 512 updates.
TEST_F(Gf1Test, RampTakesTheDocumentedNumberOfFrames) {
  struct Case { uint8_t rate; uint8_t from, to; };
  for (const Case c : {Case{0x3F, 0x00, 0xFF}, Case{0x01, 0x00, 0xFF}, Case{0x50, 0x10, 0xF0},
                       Case{0xA0, 0x04, 0xFC}, Case{0x3F, 0xFC, 0x04}}) {
    SCOPED_TRACE(testing::Message() << std::hex << "rate " << int(c.rate) << " " << int(c.from) << "->" << int(c.to));
    PowerUp(14);
    Select(3);
    const bool down = c.from > c.to;
    Reg8(0x06, c.rate);
    Reg8(0x07, down ? c.to : c.from);
    Reg8(0x08, down ? c.from : c.to);
    Reg16(0x09, static_cast<uint16_t>(c.from << 8));
    m.Out8(kBase + 0x103, 0x0D);
    card.RunTo(m.Now());
    const uint64_t started = card.FramesMade();
    m.Out8(kBase + 0x105, down ? 0x40 : 0x00);
    uint64_t frames = 0;
    for (;;) {
      m.Out8(kBase + 0x103, 0x8D);
      if (m.In8(kBase + 0x105) & 1) break;
      frames = card.FramesMade() - started;
      ASSERT_LT(frames, 1u << 20);
    }
    frames = card.FramesMade() - started;
    const uint32_t range = std::abs((c.to - c.from) << 4), inc = c.rate & 0x3Fu;
    EXPECT_EQ(frames, (range + inc - 1) / inc << (3 * (c.rate >> 6)));
    EXPECT_EQ(Read16(0x89), c.to << 8);
  }
  // The documented full-scale times: 1.4 ms at 14 voices, 3.3 ms at 32 (increment 63, rate 0).
  EXPECT_NEAR(65 / Gf1::RateHz(14), 1.4e-3, 0.1e-3);
  EXPECT_NEAR(65 / Gf1::RateHz(32), 3.3e-3, 0.1e-3);
}

TEST_F(Gf1Test, LoopingRampTurnsOrJumps) {
  PowerUp(14);
  Select(0);
  Reg8(0x06, 0x3F);
  Reg8(0x07, 0x40);
  Reg8(0x08, 0x80);
  Reg16(0x09, 0x4000);
  Reg8(0x0D, 0x18);  // loop, bidirectional
  uint16_t low = 0xFFFF, high = 0;
  bool turnedDown = false;
  for (int i = 0; i < 2000; ++i) {
    const uint16_t v = Read16(0x89);
    low = std::min(low, v);
    high = std::max(high, v);
    turnedDown |= (Read8(0x8D) & 0x40) != 0;
  }
  EXPECT_EQ(low, 0x4000);
  EXPECT_EQ(high, 0x8000);
  EXPECT_TRUE(turnedDown);
  EXPECT_EQ(Read8(0x8D) & 1, 0);  // a looping ramp never stops
}

TEST_F(Gf1Test, BidirectionalLoopTurnsAtBothEnds) {
  for (uint32_t i = 0; i < 33; ++i) Poke(0x2000 + i, static_cast<uint8_t>(4 * i));  // a rising edge
  PowerUp(14);
  Play(0, 0x2008, 0x2018, 0x18, 1024, 0xFFF0, 0);
  const std::vector<int16_t> out = Render(0.01);
  int turnsUp = 0, turnsDown = 0;
  for (size_t i = 4; i < out.size(); i += 2) {
    const int a = out[i - 4], b = out[i - 2], c = out[i];
    if (b > a && b > c) ++turnsDown;
    if (b < a && b < c) ++turnsUp;
    // The position stays inside the loop: sample values from point 8 to 24.
    ASSERT_GE(c, (4 * 8 * 256 * 65408) >> 16);
    ASSERT_LE(c, (4 * 24 * 256 * 65408 + 65535) >> 16);
  }
  // One turn every 16 frames, alternately at the end and at the start.
  const double turns = static_cast<double>(out.size() / 2) / 16;
  EXPECT_NEAR(turnsUp, turns / 2, 2);
  EXPECT_NEAR(turnsDown, turns / 2, 2);
}

TEST_F(Gf1Test, VoiceWithoutLoopStopsItselfAndHolds) {
  for (uint32_t i = 0; i < 64; ++i) Poke(0x3000 + i, 0x40);
  PowerUp(14);
  Play(5, 0x3000, 0x3020, 0x00, 1024);
  EXPECT_EQ(Read8(0x80) & 1, 0);
  Render(0.01);
  EXPECT_EQ(Read8(0x80) & 1, 1);
  EXPECT_EQ(Read16(0x8A), 0x3020 >> 7);
  EXPECT_EQ(Read16(0x8B), (0x3020 << 9) & 0xFFFF);
  // Forward loop: the position wraps the overshoot back into the loop.
  Play(6, 0x3000, 0x3010, 0x08, 1024 * 3);
  Render(0.01);
  EXPECT_EQ(Read8(0x80) & 1, 0);
  const uint32_t pos = (uint32_t{Read16(0x8A)} << 7) | (Read16(0x8B) >> 9);
  EXPECT_GE(pos, 0x3000u);
  EXPECT_LT(pos, 0x3010u);
}

// 16-bit data: the register address counts words within the 256 KB bank.
TEST_F(Gf1Test, SixteenBitSampleReadsThroughTheAddressTranslation) {
  const uint32_t phys = 0x4FFF0;  // bank 1, across a 64 KB boundary of the register form
  for (uint32_t k = 0; k < 40; ++k) {
    const int16_t w = static_cast<int16_t>(k * 700 - 9000);
    Poke(phys + 2 * k, static_cast<uint8_t>(w));
    Poke(phys + 2 * k + 1, static_cast<uint8_t>(static_cast<uint16_t>(w) >> 8));
  }
  for (uint32_t k = 0; k < 80; ++k) Poke(((phys >> 1) & 0x1FFFF) + 0x40000 + k, 0x7F);  // wrong reading: loud
  PowerUp(14);
  const uint32_t reg = (phys & 0xC0000) | ((phys >> 1) & 0x1FFFF);
  Play(0, reg, reg + 32, 0x04, 1024, 0xFFF0, 0);
  std::vector<int16_t> out = Render(0.001);
  ASSERT_GE(out.size(), 64u);
  for (uint32_t k = 0; k < 32; ++k) {
    const int64_t w = static_cast<int16_t>(k * 700 - 9000);
    EXPECT_EQ(out[2 * k], (w * 65408 + 0x8000) >> 16) << k;
    EXPECT_EQ(out[2 * k + 1], 0) << k;  // pan 0: the right side is off
  }
}

TEST_F(Gf1Test, InterpolatesBetweenPoints) {
  Poke(0x100, 0);
  Poke(0x101, 64);
  Poke(0x102, 64);
  PowerUp(14);
  Play(0, 0x100, 0x102, 0x00, 256, 0xFFF0, 0);  // a quarter point per frame
  const std::vector<int16_t> out = Render(0.0002);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(out[2 * k], (64 * 256 * k / 4 * 65408 + 0x8000) >> 16) << k;
}

TEST_F(Gf1Test, SilenceFromVolumeZeroLineOutResetAndDac) {
  for (uint32_t i = 0; i < 64; ++i) Poke(0x500 + i, i & 8 ? 0x70 : 0x90);
  struct Case { const char* what; uint16_t volume; uint8_t mix, reset; bool silent; };
  for (const Case c : {Case{"playing", 0xC000, 0x08, 0x07, false}, Case{"volume 0", 0x0000, 0x08, 0x07, true},
                       Case{"line out off", 0xC000, 0x0A, 0x07, true}, Case{"DAC off", 0xC000, 0x08, 0x05, true}}) {
    SCOPED_TRACE(c.what);
    PowerUp(14);
    Play(2, 0x500, 0x540, 0x08, 1024, c.volume);
    Reg8(0x4C, c.reset);
    m.Out8(kBase, c.mix);
    int64_t energy = 0;
    for (int16_t s : Render(0.05)) energy += std::abs(s);
    EXPECT_EQ(energy == 0, c.silent);
  }
  // Held in reset, the voices are cleared.
  Reg8(0x4C, 0x00);
  Reg8(0x4C, 0x07);
  Select(2);
  EXPECT_EQ(Read8(0x80) & 3, 3);
  EXPECT_EQ(Read16(0x89), 0);
}

TEST_F(Gf1Test, VolumeAndPanCurves) {
  // Gain doubles every 256 steps and is linear within the octave.
  EXPECT_EQ(Gf1::VolumeGain(0), 0u);
  EXPECT_EQ(Gf1::VolumeGain(0xF00), 32768u);
  EXPECT_EQ(Gf1::VolumeGain(0xE00), 16384u);
  EXPECT_EQ(Gf1::VolumeGain(0xE80), 24576u);
  EXPECT_EQ(Gf1::PanAttenuation(0), 4095u);
  EXPECT_EQ(Gf1::PanAttenuation(15), 0u);
  EXPECT_EQ(Gf1::PanAttenuation(1), 500u);  // -128 log2(1/15)
  // Measured: a DC sample at each pan position; left^2 + right^2 stays near constant.
  for (uint32_t i = 0; i < 8; ++i) Poke(0x700 + i, 0x40);
  PowerUp(14);
  for (uint8_t pan = 0; pan < 16; ++pan) {
    Play(0, 0x700, 0x704, 0x08, 1024, 0xF000, pan);
    const std::vector<int16_t> out = Render(0.001);
    const double l = out[out.size() - 2] / 8192.0, r = out[out.size() - 1] / 8192.0;
    if (pan == 0) EXPECT_EQ(out.back(), 0);
    if (pan == 15) EXPECT_EQ(out[out.size() - 2], 0);
    EXPECT_NEAR(l * l + r * r, 1.0, 0.15) << int(pan);  // the gain is linear within octaves
    if (pan > 0 && pan < 15) EXPECT_NEAR(r / l, std::sqrt(pan / (15.0 - pan)), 0.12 * std::sqrt(pan / (15.0 - pan)));
  }
}

TEST_F(Gf1Test, SampleMemorySizeAndReadBack) {
  struct Case { uint32_t kb; uint32_t address; bool kept; };
  for (const Case c : {Case{256, 0x3FFFF, true}, Case{256, 0x40000, false}, Case{512, 0x7FFFF, true},
                       Case{512, 0x80000, false}, Case{1024, 0xFFFFF, true}}) {
    Machine mm;
    Gf1 g(mm, kBase, c.kb);
    mm.Out8(kBase + 0x103, 0x43);
    mm.Out16(kBase + 0x104, static_cast<uint16_t>(c.address));
    mm.Out8(kBase + 0x103, 0x44);
    mm.Out8(kBase + 0x105, static_cast<uint8_t>(c.address >> 16));
    mm.Out8(kBase + 0x107, 0xAA);
    EXPECT_EQ(mm.In8(kBase + 0x107), c.kept ? 0xAA : 0x00) << c.kb << " KB at " << std::hex << c.address;
  }
  Poke(0x12345, 0x5A);
  EXPECT_EQ(PeekPort(0x12345), 0x5A);
  EXPECT_EQ(card.Peek(0x12345), 0x5A);
}

TEST_F(Gf1Test, RegistersReadBack) {
  Select(9);
  Address(0x02, 0xABCDE, 5);
  EXPECT_EQ(Read16(0x82), 0xABCDE >> 7);
  EXPECT_EQ(Read16(0x83), ((0xABCDE << 9) | (5 << 5)) & 0xFFFF);
  Reg16(0x0B, 0x1FF);  // the current address keeps all 9 fraction bits
  EXPECT_EQ(Read16(0x8B), 0x1FF);
  Reg16(0x09, 0x8FFF);
  EXPECT_EQ(Read16(0x89), 0x8FF0);  // 12 bits of volume
  EXPECT_EQ(m.In8(kBase + 0x102), 9);
  EXPECT_EQ(m.In8(kBase + 0x103), 0x89);
}

TEST_F(Gf1Test, TimerSetsItsStatusBit) {
  Reg8(0x46, 256 - 10);  // 800 us
  m.Out8(kBase + 0x008, 0x04);
  m.Out8(kBase + 0x009, 0x01);
  EXPECT_EQ(m.In8(kBase + 0x008) & 0x40, 0);
  m.Spend(SecondsToClock(0.001));
  EXPECT_EQ(m.In8(kBase + 0x008) & 0xC0, 0xC0);
  m.Out8(kBase + 0x009, 0x80);
  EXPECT_EQ(m.In8(kBase + 0x008), 0);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// The three renderers: frame by frame, voice by voice, and voice by voice
// with the host's vector unit (the same as the second where there is none);
// the first turning into the third halfway; and the third for a host that
// takes no output, all along or until halfway.
enum class Renderer { kReference, kScalar, kVector, kSwitching, kUnheard, kHeardLate };

// A card on its own machine, driven through the ports as a program would;
// everything it hands back (frames and register reads) goes into `log`.
class Scene {
 public:
  explicit Scene(Renderer r) : renderer(r) {
    card.UseReference(r == Renderer::kReference || r == Renderer::kSwitching);
    card.UseVectorUnit(r != Renderer::kScalar);
    card.DiscardOutput(r == Renderer::kUnheard || r == Renderer::kHeardLate);
  }
  void Halfway() {
    if (renderer == Renderer::kSwitching) card.UseReference(false);
    if (renderer == Renderer::kHeardLate) card.DiscardOutput(false);
  }
  void Reg8(uint8_t r, uint8_t v) { m.Out8(kBase + 0x103, r); m.Out8(kBase + 0x105, v); }
  void Reg16(uint8_t r, uint16_t v) { m.Out8(kBase + 0x103, r); m.Out16(kBase + 0x104, v); }
  void Read(uint8_t voice, uint8_t r) {
    m.Out8(kBase + 0x102, voice);
    m.Out8(kBase + 0x103, r);
    Log(static_cast<int16_t>(m.In16(kBase + 0x104)));
  }
  void Log(int16_t value) {
    log.push_back(value);
    reads.push_back(value);
  }
  void Poke(uint32_t a, uint8_t b) {
    Reg16(0x43, static_cast<uint16_t>(a));
    Reg8(0x44, static_cast<uint8_t>(a >> 16));
    m.Out8(kBase + 0x107, b);
  }
  // A 20-bit address (4 fraction bits) into register pair r, r + 1.
  void Address(uint8_t r, uint32_t a, uint32_t fraction = 0) {
    Reg16(r, static_cast<uint16_t>((a >> 7) & 0x1FFF));
    Reg16(static_cast<uint8_t>(r + 1), static_cast<uint16_t>(((a << 9) | (fraction << 5)) & 0xFFFF));
  }
  void Voice(uint8_t v, uint32_t start, uint32_t end, uint32_t at, uint8_t control, uint16_t fc, uint16_t volume,
             uint8_t pan, uint32_t endFraction = 0) {
    m.Out8(kBase + 0x102, v);
    Address(0x02, start);
    Address(0x04, end, endFraction);
    Address(0x0A, at);
    Reg16(0x01, fc);
    Reg16(0x09, volume);
    Reg8(0x0C, pan);
    Reg8(0x00, control);
  }
  void Ramp(uint8_t v, uint8_t rate, uint8_t from, uint8_t to, uint8_t control) {
    m.Out8(kBase + 0x102, v);
    Reg8(0x06, rate);
    Reg8(0x07, from);
    Reg8(0x08, to);
    Reg8(0x0D, control);
  }
  const std::vector<int16_t>& Finish() {
    card.RunTo(m.Now());
    while (card.Take(frames, SIZE_MAX)) {}
    log.insert(log.end(), frames.begin(), frames.end());
    return log;
  }

  Renderer renderer;
  Machine m;
  Gf1 card{m, kBase};
  std::vector<int16_t> log;     // the register reads, then the frames
  std::vector<int16_t> reads;   // the register reads alone
  std::vector<int16_t> frames;  // the frames alone
};

// The voice-by-voice renderers against the frame-by-frame reference, on a
// busy scene with writes between the spans: the same output bit for bit.
TEST(Gf1Renderers, AgreeBitForBit) {
  auto run = [](Renderer renderer) {
    Scene sc(renderer);
    Machine& m = sc.m;
    auto reg8 = [&](uint8_t r, uint8_t v) { sc.Reg8(r, v); };
    auto reg16 = [&](uint8_t r, uint16_t v) { sc.Reg16(r, v); };
    auto addr = [&](uint8_t r, uint32_t a) { sc.Address(r, a); };
    for (uint32_t i = 0; i < 2048; ++i) sc.Poke(i, static_cast<uint8_t>((i * 37) ^ (i >> 3)));
    reg8(0x4C, 7);
    reg8(0x0E, 0xD3);  // 20 voices
    m.Out8(kBase, 0x08);
    const uint8_t modes[] = {0x08, 0x18, 0x00, 0x0C, 0x1C, 0x08, 0x48, 0x08};
    for (uint8_t v = 0; v < 8; ++v) {
      m.Out8(kBase + 0x102, v);
      addr(0x02, 100u * v + 20);
      addr(0x04, 100u * v + 20 + 50 + 13 * v);
      addr(0x0A, 100u * v + 20);
      reg16(0x01, static_cast<uint16_t>(700 + 333 * v));
      reg16(0x09, static_cast<uint16_t>(0x8000 + 0x0F00 * v));
      reg8(0x0C, static_cast<uint8_t>(2 * v));
      reg8(0x06, static_cast<uint8_t>(0x01 + 0x47 * (v & 3)));
      reg8(0x07, 0x40);
      reg8(0x08, 0xE0);
      reg8(0x0D, v & 1 ? 0x18 : (v & 2 ? 0x40 : 0x03));
      reg8(0x00, modes[v]);
    }
    for (int step = 0; step < 40; ++step) {
      m.Spend(SecondsToClock(0.005));
      m.Out8(kBase + 0x102, static_cast<uint8_t>(step % 8));
      reg16(0x09, static_cast<uint16_t>(0x9000 + 0x100 * step));
      if (step % 7 == 0) reg8(0x0D, 0x00);
    }
    return sc.Finish();
  };
  const std::vector<int16_t> reference = run(Renderer::kReference);
  ASSERT_GT(reference.size(), 2 * 5000u);
  EXPECT_LT(std::count(reference.begin(), reference.end(), int16_t{0}), static_cast<long>(reference.size() / 2));
  EXPECT_EQ(run(Renderer::kScalar), reference);
  EXPECT_EQ(run(Renderer::kVector), reference);
}

// The corners of the voice-by-voice renderers: 16-bit runs across a 128K-word
// block, 8-bit runs over the top of memory, fast and slow voices both ways
// (gathered or permuted points), ramps at every rate, rollover, stopped and
// standing voices, and between the spans reads of the moving registers and of
// the IRQ source, sample memory written under a playing voice, a change of
// the voice count, a wait past the pending window and the line output off.
TEST(Gf1Renderers, AgreeOnTheCorners) {
  auto run = [](Scene& sc) -> const std::vector<int16_t>& {
    Machine& m = sc.m;
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
    for (uint32_t base : {0x3FF00u, 0x00000u, 0xFFE00u, 0x10000u, 0x80000u})  // about the word block ends and the top
      for (uint32_t i = 0; i < 512; ++i) sc.Poke((base + i) & 0xFFFFF, static_cast<uint8_t>(next()));
    sc.Reg8(0x4C, 7);
    sc.Reg8(0x0E, 0xD7);  // 24 voices
    m.Out8(kBase, 0x08);
    const uint32_t block = 0x1FF80;  // register form of word 0x1FF80, near the end of bank 0's block
    sc.Voice(0, block, block + 0x100, block, 0x0C, 900, 0xE000, 3);                  // 16-bit loop across the block end
    sc.Voice(1, 0xFFF00, 0xFFFFF, 0xFFF00, 0x08, 1100, 0xD000, 12, 15);              // 8-bit loop to the top
    sc.Voice(2, 0x10000, 0x100C0, 0x100C0, 0x5C, 3100, 0xF000, 7);                   // 16-bit, bidirectional, fast, down
    sc.Voice(3, 0x10010, 0x10090, 0x10020, 0x1C, 1700, 0xC800, 0);                   // 16-bit, bidirectional, 1-2 points
    sc.Voice(4, 0x10000, 0x10100, 0x100F0, 0x58, 600, 0xE800, 15);                   // 8-bit, bidirectional, down
    sc.Voice(5, 0x10000, 0x10180, 0x10000, 0x08, 4000, 0xB000, 9);                   // 8-bit, fast
    sc.Voice(6, 0x80000, 0x80040, 0x80000, 0x04, 1000, 0xD800, 5);                   // 16-bit, runs on (rollover)
    sc.Voice(7, 0x10020, 0x10060, 0x10020, 0x04, 1500, 0xF800, 10);                  // 16-bit, stops and holds
    sc.Voice(8, 0x10000, 0x10100, 0x10000, 0x0C, 1024, 0x8000, 8);
    sc.Voice(9, 0xFFE00, 0xFFF80, 0xFFE10, 0x18, 800, 0x9000, 6);
    sc.Voice(10, 0x10000, 0x10100, 0x10080, 0x08, 2000, 0xA000, 4);
    sc.Voice(11, 0x10000, 0x10100, 0x10040, 0x03, 1000, 0x9000, 11);                 // stopped, ramping
    sc.Voice(12, 0x10000, 0x10100, 0x10050, 0x08, 0, 0xC000, 13);                    // moving at frequency 0
    sc.Voice(13, 0x10000, 0x10040, 0x10000, 0x28, 1300, 0xC000, 2);                  // wave IRQ at every loop end
    sc.Voice(14, 0x10000, 0x10100, 0x10000, 0x03, 0, 0xF000, 7);                     // standing still, audible
    sc.Voice(15, 0x10000, 0x10040, 0x10040, 0x58, 1024, 0xE000, 1);                  // down, whole points a frame
    sc.Voice(16, 0x10000, 0x10040, 0x10040, 0x48, 1024, 0xE000, 14);                 // the same, jumping back to the end
    sc.Voice(17, 0x10000, 0x10030, 0x10000, 0x28, 2100, 0xC000, 9);                  // wave IRQ at every loop end, no ramp
    sc.Voice(18, 0x10080, 0x100C0, 0x10000, 0x08, 5000, 0xB000, 5);                  // from before its loop, no ramp
    sc.Voice(20, 0x10000, 0x10100, 0x10000, 0x08, 1000, 0xF000, 7);                  // beyond the active voices
    sc.Ramp(6, 0x3F, 0x10, 0xF0, 0x04);                                              // rollover, no ramp
    sc.Ramp(8, 0x41, 0x40, 0xE0, 0x18);                                              // every 8, bidirectional
    sc.Ramp(9, 0x82, 0x30, 0xD0, 0x08);                                              // every 64, looping
    sc.Ramp(10, 0xC5, 0x20, 0xB0, 0x40);                                             // every 512, down
    sc.Ramp(11, 0x07, 0x50, 0xE0, 0x38);                                             // every update, IRQ, loop
    sc.Ramp(13, 0x00, 0x50, 0xE0, 0x00);                                             // increment 0
    sc.Ramp(15, 0x10, 0x40, 0xC0, 0x18);                                             // whole steps to the bounds
    for (int i = 0; i < 200; ++i) {  // frame by frame through voice 7's end and voice 13's loop ends
      m.Spend(7);
      sc.Read(7, 0x80);
      sc.Read(13, 0x80);
    }
    m.Out8(kBase + 0x102, 8);
    sc.Reg16(0x01, 1025);  // the same pitch, another value
    sc.Read(8, 0x81);
    for (int step = 0; step < 400; ++step) {
      const uint32_t what = next() % 11;
      const auto v = static_cast<uint8_t>(next() % 19);
      m.Spend(next() % 2000);
      if (step == 150) sc.Halfway();
      if (step == 100 || step == 200) {
        // At 14 voices 3528 frames, within what one voice may run ahead of
        // the others, and 5292, beyond it.
        sc.Reg8(0x0E, 0xCD);
        m.Out8(kBase + 0x102, 0);
        sc.Reg16(0x09, 0xF000);
        m.Spend(SecondsToClock(step == 100 ? 0.08 : 0.12));
        sc.Read(0, 0x8A);
      }
      switch (what) {
        case 0: sc.Read(v, 0x8A); sc.Read(v, 0x8B); break;
        case 1: sc.Read(v, 0x89); sc.Read(v, 0x8D); break;
        case 2: sc.Read(v, 0x80); sc.Read(v, 0x81); break;
        case 3: sc.Read(0, 0x8F); break;
        case 4: sc.Log(m.In8(kBase + 0x006)); break;
        case 5: m.Out8(kBase + 0x102, v); sc.Reg16(0x09, static_cast<uint16_t>(next() << 4)); break;
        case 6: m.Out8(kBase + 0x102, v); sc.Reg16(0x01, static_cast<uint16_t>(next() % 5000)); break;
        case 7: m.Out8(kBase + 0x102, v); sc.Reg8(0x0C, static_cast<uint8_t>(next() & 15)); break;
        case 8: sc.Poke(0x10000 + next() % 0x180, static_cast<uint8_t>(next())); break;
        case 9: sc.Reg8(0x0E, step % 2 ? 0xD7 : 0xCD); break;
        case 10: m.Out8(kBase, step % 3 ? 0x08 : 0x0A); break;
      }
    }
    return sc.Finish();
  };
  Scene reference(Renderer::kReference);
  ASSERT_GT(run(reference).size(), 2 * 20000u);
  for (Renderer r : {Renderer::kScalar, Renderer::kVector, Renderer::kSwitching}) {
    Scene sc(r);
    EXPECT_EQ(run(sc), reference.log);
  }
  // Unheard, the card answers every read as before and keeps no frame; heard
  // from halfway on, its frames are the last ones of the reference.
  Scene unheard(Renderer::kUnheard);
  run(unheard);
  EXPECT_EQ(unheard.reads, reference.reads);
  EXPECT_TRUE(unheard.frames.empty());
  Scene late(Renderer::kHeardLate);
  run(late);
  EXPECT_EQ(late.reads, reference.reads);
  ASSERT_GT(late.frames.size(), reference.frames.size() / 4);
  ASSERT_LT(late.frames.size(), reference.frames.size());
  EXPECT_TRUE(std::equal(late.frames.begin(), late.frames.end(), reference.frames.end() - late.frames.size()));
}

}  // namespace
}  // namespace platform

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mxm_player_fixture.h"
#include "music/player.h"

namespace mxmtest {
namespace {

using music::PitchFactor;

TEST(PitchFactor, TablesFollowTheirDerivation) {
  const long double scale[4] = {32768.0L, 32768.0L, 32768.0L, 11131415.0L};
  const long double step[4] = {-1.0L / 3072, -1.0L / 192, -1.0L / 12, -4.0L / 3};
  for (int t = 0; t < 4; ++t)
    for (int k = 0; k < 16; ++k)
      EXPECT_EQ(music::kPitchTable[t][k], static_cast<uint32_t>(std::nearbyintl(scale[t] * std::exp2l(step[t] * k))))
          << "table " << t << " entry " << k;
  EXPECT_EQ(music::kPitchTable[0][1], 0x7FF9u);
  EXPECT_EQ(music::kPitchTable[1][1], 0x7F8Au);
  EXPECT_EQ(music::kPitchTable[2][1], 0x78D1u);
  EXPECT_EQ(music::kPitchTable[2][12], 0x4000u);
  EXPECT_EQ(music::kPitchTable[3][8], 0x1AC0u);
  EXPECT_EQ(music::kPitchTable[3][15], 0xBu);
}

TEST(PitchFactor, ExponentialOfThePitchValue) {
  const struct {
    int32_t x;
    uint32_t factor;
  } rows[] = {
      {0, 6848},         // T3[8]
      {3072, 3424},      // one octave: 6848 * 0x4000 >> 15
      {-3072, 13696},    // T3[7] * T2[4] ...
      {0x10000, 6848},   // taken modulo 65536
      {-0x8000, 0xA9DA17},  // u = 0: T3[0]
  };
  for (const auto& r : rows) EXPECT_EQ(PitchFactor(r.x), r.factor) << "x = " << r.x;
  // Close to the curve everywhere (the truncated products lose a little).
  for (int32_t x = -32768; x < 32768; x += 7) {
    const double want = 6848.0 * std::exp2(-x / 3072.0);
    ASSERT_NEAR(PitchFactor(x), want, want * 0.003 + 4.0) << "x = " << x;
  }
}

class Sequencer : public PlayerFixture {
 protected:
  // One instrument with one sample and every note on it.
  Module OneNote(Pattern p, uint8_t flags = 0x01, uint8_t speed = 6) {
    Module m;
    m.flags = flags;
    m.speed = speed;
    m.instruments.push_back(Instrument::Simple(0x10, 0x100, 48, 0x60));
    m.samples8.assign(0x200, 0);
    m.patterns.push_back(std::move(p));
    return m;
  }
  // Linear volume v (0..128) of a channel, through the card value.
  int VolumeOf(int c) {
    for (int i = 0; i <= 256; ++i)
      if (S().volumeTable[i] == Ch(c).gusVolume) return i / 2;
    return -1;
  }
};

TEST_F(Sequencer, Note49InBothPitchModes) {
  const struct {
    uint8_t flags;
    int32_t period;
  } modes[] = {{0x01, 0}, {0x00, 6848}};
  for (const auto& mode : modes) {
    Module m = OneNote(Pattern(4).At(0, Ev(0).Note(49, 1)), mode.flags);
    Start(m);
    Ticks(1);
    EXPECT_EQ(V(Ch(0).period), mode.period) << "flags " << int{mode.flags};
    EXPECT_EQ(V(Ch(0).gusFrequency), 194) << "flags " << int{mode.flags};
    music::StopMusic();
  }
}

TEST_F(Sequencer, PeriodModeOctaveHalvesThePeriod) {
  Module m = OneNote(Pattern(4).At(0, Ev(0).Note(61, 1)).At(0, Ev(1).Note(37, 1)), 0x00);
  Start(m);
  Ticks(1);
  EXPECT_EQ(V(Ch(0).period), 3424);
  EXPECT_EQ(V(Ch(1).period), 13696);
  EXPECT_EQ(V(Ch(1).gusFrequency), (94929u * 14 / 13696) & ~1u);
}

TEST_F(Sequencer, NoteStartsTheSampleWithItsDefaults) {
  Module m = OneNote(Pattern(4).At(0, Ev(2).Note(50, 1)));
  m.instruments[0].samples[0].pitchOffset = 0x80;
  m.instruments[0].samples[0].mode = 0x08;
  Start(m);
  Ticks(1);
  const music::ChannelState& ch = Ch(2);
  EXPECT_EQ(V(ch.active), 1);
  EXPECT_EQ(V(ch.restart), 1);
  EXPECT_EQ(V(ch.newSample), 1);
  EXPECT_EQ(V(ch.start), 0x10u);
  EXPECT_EQ(V(ch.loopStart), 0x10u);
  EXPECT_EQ(V(ch.end), 0x110u);
  EXPECT_EQ(V(ch.mode), 0x08);
  EXPECT_EQ(V(ch.startOffset), 0);
  EXPECT_EQ(V(ch.volume), 48);
  EXPECT_EQ(V(ch.pan), 0x60);
  EXPECT_EQ(V(ch.gusPan), 0x6);
  EXPECT_EQ(V(ch.period), -0x180);  // 0x3000 - (49 * 256 + 0x80)
  EXPECT_EQ(V(ch.fadeout), 0x8000);
  EXPECT_EQ(V(ch.instrumentRecord), V(S().header.instruments[0]));
  EXPECT_EQ(VolumeOf(2), 96);  // 48 * 64 * 64 * 0x8000 >> 20, envelope level 64
  EXPECT_EQ(V(Ch(1).active), 0);
  EXPECT_EQ(V(Ch(1).pan), m.pan[1]);  // channels start at the header's panning
}

TEST_F(Sequencer, KeepPanningFlagLeavesTheChannelPanning) {
  Module m = OneNote(Pattern(4).At(0, Ev(1).Note(50, 1)), 0x03);
  Start(m);
  Ticks(1);
  EXPECT_EQ(V(Ch(1).pan), m.pan[1]);
}

TEST_F(Sequencer, NoteOnAMissingSampleOnlyStopsTheVoice) {
  Module m = OneNote(Pattern(4).At(0, Ev(0).Note(50, 1)));
  m.instruments[0].map[49] = 1;  // the instrument has one sample
  Start(m);
  Ticks(1);
  EXPECT_EQ(V(Ch(0).restart), 1);
  EXPECT_EQ(V(Ch(0).active), 0);
  EXPECT_EQ(V(Ch(0).instrumentRecord), 0u);
  EXPECT_EQ(V(Ch(0).instrument), 1);
}

// Rows, speed, the end of a pattern and the song loop at the restart position.
TEST_F(Sequencer, WalksRowsPatternsAndTheSongLoop) {
  Module m = OneNote(Pattern(2));
  m.speed = 2;
  m.patterns.push_back(Pattern(1));
  m.orders = {0, 1, 0};
  m.restart = 1;
  Start(m);
  struct Step {
    uint32_t order, row;
    uint8_t tick, rowStart;
  };
  const Step want[] = {{0, 0, 0, 1}, {0, 0, 1, 0}, {0, 1, 0, 1}, {0, 1, 1, 0}, {1, 0, 0, 1}, {1, 0, 1, 0},
                       {2, 0, 0, 1}, {2, 0, 1, 0}, {2, 1, 0, 1}, {2, 1, 1, 0}, {1, 0, 0, 1}, {1, 0, 1, 0},
                       {2, 0, 0, 1}};
  for (const Step& w : want) {
    Ticks(1);
    EXPECT_EQ(V(S().order), w.order);
    EXPECT_EQ(V(S().row), w.row);
    EXPECT_EQ(V(S().tick), w.tick);
    EXPECT_EQ(V(S().rowStart), w.rowStart);
    EXPECT_EQ(V(S().nextOrder), -1);
    EXPECT_EQ(music::MusicPosition(), (w.order << 8) | w.row);
  }
}

TEST_F(Sequencer, StartOrderPastTheSongStartsAtTheRestartPosition) {
  Module m = OneNote(Pattern(2));
  m.patterns.push_back(Pattern(2));
  m.orders = {0, 1};
  m.restart = 1;
  Start(m, 7);
  EXPECT_EQ(music::MusicPosition(), 0x0700);
  Ticks(1);
  EXPECT_EQ(V(S().order), 1u);
  EXPECT_EQ(V(S().header.orders[V(S().order)]), 1);
}

struct EnvelopeCase {
  const char* name;
  Envelope envelope;
  std::vector<int> volumes;  // linear volume (0..128) per tick, the key held
};

class VolumeEnvelope : public Sequencer, public ::testing::WithParamInterface<EnvelopeCase> {};

TEST_P(VolumeEnvelope, LevelPerTick) {
  Module m = OneNote(Pattern(64).At(0, Ev(0).Note(49, 1)), 0x01, 31);
  m.instruments[0].samples[0].volume = 64;
  m.instruments[0].volume = GetParam().envelope;
  Start(m);
  std::vector<int> got;
  for (size_t i = 0; i < GetParam().volumes.size(); ++i) {
    Ticks(1);
    got.push_back(VolumeOf(0));
  }
  EXPECT_EQ(got, GetParam().volumes);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, VolumeEnvelope,
    ::testing::Values(
        // The loop end's own value shows for one tick; then one tick into the
        // loop start's segment: 0, 32, 64, 48, [32, 48]...
        EnvelopeCase{"LoopEndShownOneTick",
                     Envelope{{{2, 0}, {2, 64}, {2, 32}, {0, 16}}, 0xFF, 1, 2},
                     {0, 64, 128, 96, 64, 96, 64, 96, 64}},
        EnvelopeCase{"SustainHolds", Envelope{{{2, 64}, {2, 32}, {0, 16}}, 1}, {128, 96, 64, 64, 64, 64}},
        // The last point stays; a loop whose end is the last point never repeats.
        EnvelopeCase{"LastPointStays", Envelope{{{1, 64}, {1, 0}, {0, 16}}, 0xFF, 0, 2}, {128, 0, 32, 32, 32}},
        // A loop back into a one-tick segment leaves it at once instead of
        // counting on past its length.
        EnvelopeCase{"LoopIntoOneTickSegment",
                     Envelope{{{1, 64}, {1, 0}, {2, 32}, {0, 16}}, 0xFF, 1, 2},
                     {128, 0, 64, 64, 64, 64}},
        // A segment of length 0 shows its point's value for one tick.
        EnvelopeCase{"ZeroLengthSegment", Envelope{{{0, 64}, {2, 0}, {0, 32}}}, {128, 0, 32, 64, 64}},
        EnvelopeCase{"ConstantLevel", Envelope{{{0, 32}}}, {64, 64, 64}}),
    [](const auto& info) { return info.param.name; });

TEST_F(Sequencer, SustainReleasedByKeyOff) {
  Module m = OneNote(Pattern(64).At(0, Ev(0).Note(49, 1)).At(1, Ev(0).Note(97)), 0x01, 4);
  m.instruments[0].samples[0].volume = 64;
  m.instruments[0].volume = Envelope{{{2, 64}, {2, 32}, {0, 16}}, 1};
  Start(m);
  std::vector<int> got;
  for (int i = 0; i < 9; ++i) {
    Ticks(1);
    got.push_back(VolumeOf(0));
  }
  EXPECT_EQ(got, (std::vector<int>{128, 96, 64, 64, 64, 48, 32, 32, 32}));
  EXPECT_EQ(V(Ch(0).keyOn), 0);
}

// A key off without an instrument number: without a volume envelope the note
// is cut in the same tick; with one, the fade-out step applies from the next.
TEST_F(Sequencer, KeyOffCutsOrFades) {
  const struct {
    const char* name;
    Envelope envelope;
    Ev keyOff;
    std::vector<int> volumes;  // ticks of the key-off row
  } cases[] = {
      {"NoEnvelopeNote97", Envelope{}, Ev(0).Note(97), {0, 0, 0}},
      {"NoEnvelopeCommand14", Envelope{}, Ev(0).Fx(0x14, 0), {0, 0, 0}},
      {"EnvelopeFades", Envelope{{{100, 64}, {0, 64}}}, Ev(0).Note(97), {128, 112, 96}},
  };
  for (const auto& c : cases) {
    Module m = OneNote(Pattern(4).At(0, Ev(0).Note(49, 1)).At(1, c.keyOff), 0x01, 3);
    m.instruments[0].samples[0].volume = 64;
    m.instruments[0].volume = c.envelope;
    m.instruments[0].fadeout = 0x1000;
    Start(m);
    Ticks(3);
    EXPECT_EQ(VolumeOf(0), 128) << c.name;
    std::vector<int> got;
    for (size_t i = 0; i < c.volumes.size(); ++i) {
      Ticks(1);
      got.push_back(VolumeOf(0));
    }
    EXPECT_EQ(got, c.volumes) << c.name;
    EXPECT_EQ(V(Ch(0).keyOn), 0) << c.name;
    EXPECT_EQ(V(Ch(0).active), 1) << c.name;
    music::StopMusic();
  }
}

// Note 97 beside command 0x14 with parameter 0 is a key off, not a note: it
// must not look up a 97th entry of the sample map.
TEST_F(Sequencer, KeyOffNoteBesideCommand14IsNoNote) {
  Module m = OneNote(Pattern(4).At(0, Ev(0).Note(97, 1).Fx(0x14, 0)));
  m.instruments[0].fadeout = 0x0000;  // the byte after the map: sample 0 if it were read
  Start(m);
  Ticks(1);
  EXPECT_EQ(V(S().evKeyOff), 1);
  EXPECT_EQ(V(Ch(0).restart), 0);
  EXPECT_EQ(V(Ch(0).active), 0);
  EXPECT_EQ(V(Ch(0).instrument), 1);
}

// The panning envelope swings the panning around its value, 32 being the
// centre, by the room left on the nearer side.
TEST_F(Sequencer, PanningEnvelopeIsApplied) {
  Module m = OneNote(Pattern(8).At(0, Ev(0).Note(49, 1)).At(0, Ev(1).Note(49, 1)), 0x01, 31);
  m.instruments[0].samples[0].pan = 128;
  m.instruments[0].panning = Envelope{{{4, 0}, {0, 64}}};
  m.patterns[0].events[0][1].Vol(0xC4);  // channel 1 at 68: less room to the left
  Start(m);
  std::vector<int> pans0, pans1;
  for (int i = 0; i < 6; ++i) {
    Ticks(1);
    pans0.push_back(Ch(0).panEff);
    pans1.push_back(Ch(1).panEff);
  }
  EXPECT_EQ(pans0, (std::vector<int>{0, 64, 128, 192, 255, 255}));
  EXPECT_EQ(pans1, (std::vector<int>{0, 34, 68, 102, 136, 136}));
  EXPECT_EQ(V(Ch(0).pan), 128);  // the base value stays
  EXPECT_EQ(V(Ch(0).gusPan), 15);
}

TEST_F(Sequencer, SinglePointPanningEnvelopeLeavesThePanning) {
  Module m = OneNote(Pattern(8).At(0, Ev(0).Note(49, 1)));
  m.instruments[0].panning = Envelope{{{0, 0}}};
  Start(m);
  Ticks(2);
  EXPECT_EQ(V(Ch(0).panEff), 0x60);
}

TEST_F(Sequencer, MasterVolumeScales) {
  Module m = OneNote(Pattern(8).At(0, Ev(0).Note(49, 1)));
  m.instruments[0].samples[0].volume = 64;
  Start(m);
  music::SetMasterVolume(32);
  Ticks(1);
  EXPECT_EQ(VolumeOf(0), 64);
  music::SetMasterVolume(200);
  EXPECT_EQ(V(S().masterVolume), 64);
}

}  // namespace
}  // namespace mxmtest

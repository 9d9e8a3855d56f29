#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "mxm_player_fixture.h"
#include "music/player.h"

namespace mxmtest {
namespace {

using music::ChannelState;
using music::PlayerState;
using Field = std::function<int(const PlayerState&, const ChannelState&)>;

int Volume(const PlayerState&, const ChannelState& c) { return c.volume; }
int Pan(const PlayerState&, const ChannelState& c) { return c.pan; }
int Period(const PlayerState&, const ChannelState& c) { return c.period; }
int PeriodEff(const PlayerState&, const ChannelState& c) { return c.periodEff; }
int GlobalVolume(const PlayerState& s, const ChannelState&) { return s.globalVolume; }
int StartOffset(const PlayerState&, const ChannelState& c) { return c.startOffset; }
int Active(const PlayerState&, const ChannelState& c) { return c.active; }
int ArpStep(const PlayerState&, const ChannelState& c) { return c.arpStep; }

// Channel 0 of a one-instrument song (sample volume 32, panning 128), traced
// tick by tick from the first row on.
struct Trace {
  const char* name;
  uint8_t speed;
  std::vector<std::vector<Ev>> rows;  // events of rows 0, 1, ...
  Field field;
  std::vector<int> perTick;
  uint8_t flags = 0x01;
};

Ev N(uint8_t note = 49) { return Ev(0).Note(note, 1); }
Ev E() { return Ev(0); }

class Effects : public PlayerFixture, public ::testing::WithParamInterface<Trace> {
 protected:
  Module Song(const Trace& t) {
    Module m;
    m.flags = t.flags;
    m.speed = t.speed;
    m.lowestPeriod = -2000;
    m.highestPeriod = 9000;
    m.instruments.push_back(Instrument::Simple(0, 0x100, 32, 128));
    m.samples8.assign(0x100, 0);
    Pattern p(16);
    for (uint32_t r = 0; r < t.rows.size(); ++r)
      for (const Ev& e : t.rows[r]) p.At(r, e);
    m.patterns.push_back(p);
    return m;
  }
};

TEST_P(Effects, PerTick) {
  const Trace& t = GetParam();
  Module m = Song(t);
  Start(m);
  std::vector<int> got;
  for (size_t i = 0; i < t.perTick.size(); ++i) {
    Ticks(1);
    got.push_back(t.field(S(), Ch(0)));
  }
  EXPECT_EQ(got, t.perTick);
}

const Trace kTraces[] = {
    // Slides wait for the second tick and stop on a row without the command.
    {"VolumeSlideDown", 3, {{N().Fx(0x0A, 0x04)}, {}}, Volume, {32, 28, 24, 24, 24, 24}},
    {"VolumeSlideUpStopsAt64", 4, {{N().Fx(0x0A, 0xF0)}}, Volume, {32, 47, 62, 64}},
    {"VolumeSlideMemory", 2, {{N().Fx(0x0A, 0x03)}, {E().Fx(0x0A, 0)}}, Volume, {32, 29, 29, 26}},
    {"VolumeSlideDownStopsAt0", 3, {{N().Fx(0x0A, 0x0F)}, {E().Fx(0x0A, 0)}}, Volume, {32, 17, 2, 2, 0, 0}},
    // 0x06 slides the volume as 0x05 and 0x0A do, sharing their memory.
    {"Command06SlidesVolume", 3, {{N().Fx(0x06, 0x20)}, {E().Fx(0x0A, 0)}}, Volume, {32, 34, 36, 36, 38, 40}},
    {"Speed1NoSlideMoves", 1, {{N().Fx(0x0A, 0x04)}, {E().Fx(0x0A, 0x04)}, {E().Fx(0x11, 0x0F)}}, Volume,
     {32, 32, 32}},
    // The algorithm holds over the rule of thumb "at speed 1 no slide moves":
    // the ticks of a pattern delay start no row, so the slide moves there.
    {"Speed1SlidesMoveDuringAPatternDelay", 1, {{N().Fx(0x0A, 0x04), Ev(1).Fx(0x32, 2)}, {}}, Volume,
     {32, 28, 24, 24, 24}},
    {"SetVolumeLimited", 2, {{N().Fx(0x0C, 0x50)}, {E().Fx(0x0C, 0x10)}}, Volume, {64, 64, 16, 16}},
    {"FineVolumeWithMemory", 1,
     {{N().Fx(0x2E, 0x05)}, {E().Fx(0x2E, 0)}, {E().Fx(0x2F, 0x0A)}, {E().Fx(0x2F, 0)}, {E().Fx(0x2E, 0x40)}},
     Volume, {37, 42, 32, 22, 64}},
    {"GlobalVolume", 2, {{N().Fx(0x10, 0x30)}, {E().Fx(0x10, 0x99)}}, GlobalVolume, {0x30, 0x30, 64, 64}},
    {"GlobalVolumeSlide", 3, {{N().Fx(0x10, 0x08)}, {E().Fx(0x11, 0x03)}, {E().Fx(0x11, 0)}}, GlobalVolume,
     {8, 8, 8, 8, 5, 2, 2, 0, 0}},
    {"SetPanning", 2, {{N().Fx(0x08, 0x11)}}, Pan, {0x11, 0x11}},
    {"CoarsePanning", 1, {{N().Fx(0x2C, 0x0F)}, {E().Fx(0x2C, 0x03)}, {E().Fx(0x2C, 0x1F)}}, Pan, {255, 0x33, 0xFF}},
    {"PanSlide", 3, {{N().Fx(0x19, 0x60)}, {E().Fx(0x19, 0x07)}, {E().Fx(0x19, 0)}}, Pan,
     {128, 122, 116, 116, 123, 130, 130, 137}},
    // Arpeggio: 0, X, Y semitones in turn; the step is reset only by a note.
    {"ArpeggioLinear", 2, {{N().Fx(0x00, 0x37)}, {E().Fx(0x00, 0)}, {E().Fx(0x00, 0x37)}}, PeriodEff,
     {0, -768, 0, 0, -1792, 0}},
    {"ArpeggioStepKeptOverARowWithout", 2, {{N().Fx(0x00, 0x37)}, {}, {E().Fx(0x00, 0x37)}}, ArpStep,
     {1, 2, 2, 2, 0, 1}},
    {"ArpeggioClamped", 3, {{N(55).Fx(0x00, 0x0C)}}, PeriodEff, {-1536, -1536, -2000}},
    {"ArpeggioPeriodMode", 3, {{N().Fx(0x00, 0x3C)}}, PeriodEff, {6848, 6848 * 0x6BA2 >> 15, 6848 * 0x4000 >> 15},
     0x00},
    {"TonePortamento", 4, {{N()}, {Ev(0).Note(50).Fx(0x03, 0x04)}, {E().Fx(0x03, 0)}}, Period,
     {0, 0, 0, 0, 0, -64, -128, -192, -192, -256, -256}},
    {"TonePortamentoDown", 3, {{N(50)}, {Ev(0).Note(49).Fx(0x03, 0x05)}}, Period, {-256, -256, -256, -256, -176, -96}},
    {"VolumeColumnPortamento", 3, {{N()}, {Ev(0).Note(48).Vol(0xF2)}, {}}, Period, {0, 0, 0, 0, 256, 256, 256, 256, 256}},
    {"PortamentoAndVolumeSlide", 3, {{N()}, {Ev(0).Note(50).Fx(0x03, 0x10)}, {E().Fx(0x05, 0x02)}}, Period,
     {0, 0, 0, 0, -256, -256, -256, -256, -256}},
    {"ExtraFineSlides", 1,
     {{N().Fx(0x21, 0x12)}, {E().Fx(0x21, 0x10)}, {E().Fx(0x21, 0x25)}, {E().Fx(0x21, 0x20)}, {E().Fx(0x21, 0x37)}},
     Period, {-8, -16, 4, 24, 24}},
    {"ExtraFineSlideClamped", 1, {{N(96).Fx(0x21, 0x1F)}}, Period, {-2000}},
    // Volume column: set, full, fine steps, panning.
    {"VolumeColumnSet", 1, {{N().Vol(0x10)}, {E().Vol(0x4F)}, {E().Vol(0x57)}, {E().Vol(0x83)}, {E().Vol(0x9F)}},
     Volume, {0, 63, 64, 61, 64}},
    {"VolumeColumnPan", 1, {{N().Vol(0xC3)}}, Pan, {51}},
    // A volume-column slide goes on over rows without an event on the channel.
    {"VolumeColumnSlideCarriesOver", 3, {{N().Vol(0x62)}, {}, {E().Fx(0x0C, 0x20)}, {}}, Volume,
     {32, 30, 28, 28, 26, 24, 32, 32, 32, 32}},
    {"VolumeColumnSlideUp", 2, {{N().Vol(0x7F)}, {}, {}}, Volume, {32, 47, 47, 62, 62, 64}},
    {"VolumeColumnPanSlides", 2, {{N().Vol(0xD8)}, {E().Vol(0xE4)}}, Pan, {128, 120, 120, 124}},
    // Retrigger: every interval + 1 ticks, start again and change the volume.
    {"RetrigHalves", 1, {{N().Fx(0x1B, 0x72)}, {E().Fx(0x1B, 0)}, {E().Fx(0x1B, 0)}, {E().Fx(0x1B, 0)}}, Volume,
     {32, 32, 16, 16}},
    {"RetrigStartsAgain", 1, {{N().Fx(0x09, 0x10)}, {E().Fx(0x1B, 0x01)}, {E().Fx(0x1B, 0)}}, StartOffset,
     {0x1000, 0x1000, 0}},
    // Sample offset: a parameter of 0 repeats the last one.
    {"SampleOffsetMemory", 1, {{N().Fx(0x09, 0x10)}, {N().Fx(0x09, 0)}, {N()}, {N().Fx(0x09, 0)}}, StartOffset,
     {0x1000, 0x1000, 0, 0x1000}},
    // Note delay drops the note; its volume column still acts.
    {"NoteDelayDropsTheNote", 1, {{N().Fx(0x31, 0x02).Vol(0x20)}}, Active, {0}},
    {"NoteDelayZeroPlays", 1, {{N().Fx(0x31, 0x00)}}, Active, {1}},
    {"NoteDelayKeepsVolumeColumn", 1, {{N().Fx(0x31, 0x02).Vol(0x30)}}, Volume, {0x20}},
};

INSTANTIATE_TEST_SUITE_P(Commands, Effects, ::testing::ValuesIn(kTraces),
                         [](const auto& info) { return std::string(info.param.name); });

// Positions, rows and speed, traced through MusicPosition.
class SongCommands : public PlayerFixture {
 protected:
  Module Song(std::vector<Pattern> patterns, std::vector<uint8_t> orders, uint32_t restart = 0, uint8_t speed = 1) {
    Module m;
    m.speed = speed;
    m.restart = restart;
    m.orders = std::move(orders);
    m.patterns = std::move(patterns);
    m.instruments.push_back(Instrument::Simple(0, 0));
    return m;
  }
  std::vector<int> Positions(int ticks) {
    std::vector<int> out;
    for (int i = 0; i < ticks; ++i) {
      Ticks(1);
      out.push_back(music::MusicPosition());
    }
    return out;
  }
};

TEST_F(SongCommands, PatternBreakGoesToTheNextPositionAtItsRow) {
  Module m = Song({Pattern(4).At(1, Ev(0).Fx(0x0D, 0x12)), Pattern(16)}, {0, 1});
  Start(m);
  EXPECT_EQ(Positions(4), (std::vector<int>{0x0000, 0x0001, 0x010C, 0x010D}));
}

TEST_F(SongCommands, PatternBreakOnTheLastPositionGoesToTheRestartPosition) {
  Module m = Song({Pattern(4), Pattern(4).At(0, Ev(0).Fx(0x0D, 0x02))}, {0, 0, 1}, 1);
  Start(m, 2);
  EXPECT_EQ(Positions(3), (std::vector<int>{0x0200, 0x0102, 0x0103}));
}

// The first break of a row fixes the position, the last fixes the row.
TEST_F(SongCommands, TwoBreaksInOneRow) {
  Module m = Song({Pattern(4).At(0, Ev(0).Fx(0x0D, 0x01)).At(0, Ev(2).Fx(0x0D, 0x03)), Pattern(8), Pattern(8)},
                  {0, 1, 2});
  Start(m);
  EXPECT_EQ(Positions(2), (std::vector<int>{0x0000, 0x0103}));
}

// Rows are skipped by reading: a break to a row past the end of the next
// pattern starts that pattern at its top instead of reading beyond it.
TEST_F(SongCommands, BreakPastTheNextPatternsEndStartsItAtRow0) {
  Module m = Song({Pattern(2).At(0, Ev(0).Fx(0x0D, 0x05)), Pattern(3).At(0, Ev(1).Fx(0x0C, 0x11))}, {0, 1});
  Start(m);
  EXPECT_EQ(Positions(4), (std::vector<int>{0x0000, 0x0100, 0x0101, 0x0102}));
  EXPECT_EQ(V(S().channels[1].volume), 0x11);  // row 0 was read
  EXPECT_EQ(V(S().patternCursor), V(S().header.patterns[1]) + 4 + 1 + 3 + 1 + 1);  // after row 2 of 3
}

TEST_F(SongCommands, BreakToTheLastRowOfTheNextPattern) {
  Module m = Song({Pattern(2).At(0, Ev(0).Fx(0x0D, 0x02)), Pattern(3).At(2, Ev(1).Fx(0x0C, 0x11))}, {0, 1});
  Start(m);
  EXPECT_EQ(Positions(3), (std::vector<int>{0x0000, 0x0102, 0x0000}));
  EXPECT_EQ(V(S().channels[1].volume), 0x11);
}

TEST_F(SongCommands, SpeedAndTempo) {
  const struct {
    uint8_t param;
    uint8_t speed;
    uint32_t tickCounts;
  } rows[] = {
      {0x1F, 31, 23868},      // speed
      {0x01, 1, 23868},
      {0x20, 6, 93237},       // tempo 32
      {0xFF, 6, 2983615 / 255},
      {0x00, 6, 23868},       // nothing
  };
  for (const auto& r : rows) {
    Module m = Song({Pattern(4).At(0, Ev(0).Fx(0x0F, r.param))}, {0}, 0, 6);
    Start(m);
    EXPECT_EQ(V(S().tickCounts), 23868u);  // tempo 125
    Ticks(1);
    EXPECT_EQ(V(S().speed), r.speed) << int{r.param};
    EXPECT_EQ(V(S().tickCounts), r.tickCounts) << int{r.param};
    music::StopMusic();
  }
}

TEST_F(SongCommands, SpeedChangeTakesEffectInTheSameRow) {
  Module m = Song({Pattern(4).At(0, Ev(0).Fx(0x0F, 0x02))}, {0}, 0, 6);
  Start(m);
  EXPECT_EQ(Positions(5), (std::vector<int>{0x0000, 0x0000, 0x0001, 0x0001, 0x0002}));
}

TEST_F(SongCommands, PatternDelayHoldsTheRow) {
  Module m = Song({Pattern(4).At(0, Ev(0).Fx(0x32, 0x02))}, {0}, 0, 2);
  Start(m);
  EXPECT_EQ(Positions(8), (std::vector<int>{0, 0, 0, 0, 0, 0, 1, 1}));
}

TEST_F(SongCommands, EnvelopePositionWalksBothEnvelopes) {
  Module m = Song({Pattern(4).At(0, Ev(0).Note(49, 1)).At(1, Ev(0).Fx(0x15, 4)).At(2, Ev(0).Fx(0x15, 40))}, {0});
  m.instruments[0].volume = Envelope{{{2, 0}, {4, 64}, {3, 32}, {0, 0}}};
  m.instruments[0].panning = Envelope{{{3, 0}, {0, 64}}};
  Start(m);
  Ticks(2);  // the walk, then this tick's envelope step
  EXPECT_EQ(V(Ch(0).volEnvPoint), 1u);
  EXPECT_EQ(V(Ch(0).volEnvTick), 3u);  // 4 = 2 + 2, then one tick on
  EXPECT_EQ(V(Ch(0).panEnvPoint), 1u);
  EXPECT_EQ(V(Ch(0).panEnvTick), 0u);  // the last point
  Ticks(1);
  EXPECT_EQ(V(Ch(0).volEnvPoint), 3u);
  EXPECT_EQ(V(Ch(0).volEnvTick), 0u);
}

TEST_F(SongCommands, EnvelopePositionWithoutInstrumentDoesNothing) {
  Module m = Song({Pattern(4).At(0, Ev(0).Fx(0x15, 5))}, {0});
  Start(m);
  Ticks(1);
  EXPECT_EQ(V(Ch(0).volEnvTick), 0u);
}

TEST_F(SongCommands, CommandsFrom0x34AreIgnored) {
  Module m = Song({Pattern(4).At(0, Ev(0).Note(49, 1).Fx(0x34, 0x55)).At(0, Ev(1).Fx(0xFF, 0xFF))}, {0});
  Start(m);
  Ticks(2);
  EXPECT_EQ(V(Ch(0).effect), 0xFF);
  EXPECT_EQ(V(Ch(1).effect), 0xFF);
  EXPECT_EQ(V(Ch(0).active), 1);
}

}  // namespace
}  // namespace mxmtest

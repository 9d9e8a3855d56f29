#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "mxm_player_fixture.h"
#include "music/music.h"
#include "music/player.h"
#include "platform/services/bios.h"
#include "platform/timer/pit.h"

namespace mxmtest {
namespace {

// The player on virtual time: interrupts come from the PIT as the machine
// spends counts; ticks are counted through the per-tick observer.
class MusicClock : public PlayerFixture {
 protected:
  static inline int ticks = 0;
  static inline void (*onTick)() = nullptr;
  std::vector<uint32_t> counts;        // counts written to PIT counter 0
  std::vector<platform::Clock> times;  // machine time of each count write
  uint8_t lowByte = 0;
  bool haveLow = false;

  void SetUp() override {
    ticks = 0;
    onTick = nullptr;
    music::gTickObserver = [] {
      ++ticks;
      if (onTick) onTick();
    };
    machine.portTrace = [this](bool write, uint16_t port, uint32_t value, int) {
      if (!write || port != 0x40) return;
      if (!haveLow) {
        lowByte = static_cast<uint8_t>(value);
        haveLow = true;
        return;
      }
      haveLow = false;
      const uint32_t c = lowByte | (value << 8);
      counts.push_back(c == 0 ? 65536 : c);
      times.push_back(machine.Now());
    };
  }
  void TearDown() override {
    machine.portTrace = nullptr;  // a test's own trace may refer to its locals
    PlayerFixture::TearDown();
    music::gTickObserver = nullptr;
  }
  Module Song(uint8_t tempo, Pattern p = Pattern(64)) {
    Module m;
    m.tempo = tempo;
    m.speed = 3;
    m.patterns.push_back(std::move(p));
    m.orders = {0, 0, 0, 0, 0};
    m.instruments.push_back(Instrument::Simple(0, 0));
    return m;
  }
};

TEST_F(MusicClock, TickLengthFromTheTempo) {
  const struct {
    uint8_t tempo;
    uint32_t tickCounts;
  } rows[] = {{125, 23868}, {32, 93237}, {46, 64861}, {255, 11700}, {0, 2983615}};
  for (const auto& r : rows) {
    Module m = Song(r.tempo);
    Start(m);
    EXPECT_EQ(V(S().tickCounts), r.tickCounts) << int{r.tempo};
    EXPECT_EQ(V(S().clockBase), 0u - 65536u - r.tickCounts);
    music::StopMusic();
  }
}

// A tick of 93237 counts takes two interrupts, of 65536 and 27701 counts.
TEST_F(MusicClock, LongTicksAreSplitAtMaxCounts) {
  Module m = Song(32);
  Start(m);
  machine.Spend(65536 + 3 * 93237 - 20000);
  ASSERT_GE(counts.size(), 7u);
  EXPECT_EQ(std::vector<uint32_t>(counts.begin(), counts.begin() + 7),
            (std::vector<uint32_t>{65536, 65536, 27701, 65536, 27701, 65536, 27701}));
  EXPECT_EQ(ticks, 3);
}

TEST_F(MusicClock, EveryInterruptIsATickFromTempo46) {
  Module m = Song(46);
  Start(m);
  machine.Spend(65536 + 10 * 64861);
  EXPECT_EQ(ticks, 10);
  EXPECT_EQ(machine.InterruptsDelivered(), 10u);
}

// The previous handler runs once per 65536 counts of total time, whatever the tempo.
TEST_F(MusicClock, PreviousHandlerAtTheStandardRate) {
  for (uint8_t tempo : {32, 125, 200, 45}) {
    Module m = Song(tempo);
    const uint32_t before = machine.bios().TimerTicks();
    Start(m);
    machine.Spend(40 * 65536 + 12345);
    const uint32_t total = S().clockBase - (0u - 65536u - S().tickCounts);  // counts of finished periods
    EXPECT_EQ(machine.bios().TimerTicks() - before, total / 65536) << int{tempo};
    EXPECT_EQ(V(S().chainCounts), total % 65536) << int{tempo};
    music::StopMusic();
  }
}

TEST_F(MusicClock, PositionBeforeTheFirstInterrupt) {
  Module m = Song(125);
  Start(m, 3);
  machine.Spend(65000);
  EXPECT_EQ(music::MusicPosition(), 0x0300);
  EXPECT_EQ(ticks, 0);
  // About -(65536 + tickCounts), counting up one per PIT count.
  const uint32_t c = music::MusicClock();
  EXPECT_EQ(0u - c, 65536u + 23868u - 65001u);  // latched one port access later
  machine.Spend(100);
  EXPECT_EQ(music::MusicClock() - c, 100u + 3u);  // the reading itself takes three accesses
}

TEST_F(MusicClock, PassesZeroOneTickAfterTheFirstTick) {
  Module m = Song(125);
  Start(m);
  machine.Spend(65536 + 23868 + 500);
  EXPECT_EQ(ticks, 2);
  const uint32_t c = music::MusicClock();
  EXPECT_LT(c, 600u);  // just past 0
}

// The clock moves on smoothly across interrupts (less the few counts each
// reprogramming loses).
TEST_F(MusicClock, ClockFollowsMachineTime) {
  Module m = Song(32);
  Start(m);
  uint32_t previous = music::MusicClock();
  for (int i = 0; i < 3000; ++i) {
    machine.Spend(97);
    const uint32_t now = music::MusicClock();
    const uint32_t step = now - previous;
    ASSERT_GE(step, 80u) << i;
    ASSERT_LE(step, 103u) << i;
    previous = now;
  }
}

// A reading whose latch comes a count or two before the period ends sees the
// interrupt of that end only after the reading: the value is the latched
// one, not a whole period ahead.
TEST_F(MusicClock, AReadingAsThePeriodEndsIsNotAPeriodAhead) {
  Module m = Song(125);
  Start(m);
  for (platform::Clock before = 1; before <= 6; ++before) {
    SCOPED_TRACE(before);
    const platform::Clock end = machine.pit().NextEventTime();
    machine.Spend(end - 1000 - machine.Now());
    const platform::Clock t0 = machine.Now();
    const uint32_t r0 = music::MusicClock();
    machine.Spend(end - before - machine.Now());
    const platform::Clock t1 = machine.Now();
    const uint32_t r1 = music::MusicClock();
    EXPECT_EQ(r1 - r0, t1 - t0);
    machine.Spend(50);  // past the end, for the next round
  }
}

// A period that ends while interrupts are off (in the reading's own stretch,
// or with the caller's interrupts off) reloads the counter and leaves IRQ 0
// waiting. The clock then holds at the period's end until the interrupt is
// served, and no reading is below the one before it (here one from earlier
// in the same period).
TEST_F(MusicClock, NoReadingFallsBackWhileThePeriodsInterruptWaits) {
  struct Case {
    bool interruptsOff;  // from before the period's end until after the reading
    int latchAfterEnd;   // where the reading's latch falls
  };
  const Case cases[] = {{false, -1}, {false, 0}, {true, -3}, {true, -1}, {true, 0}, {true, 2}, {true, 3000}};
  Module m = Song(125);
  Start(m);
  machine.Spend(65536 + 100);  // into the 23868-count periods
  for (const Case c : cases) {
    SCOPED_TRACE(testing::Message() << c.interruptsOff << " " << c.latchAfterEnd);
    const platform::Clock end = machine.pit().NextEventTime();
    machine.Spend(end - 5000 - machine.Now());
    const platform::Clock t0 = machine.Now();
    const uint32_t r0 = music::MusicClock();  // latched at t0 + 1
    if (c.interruptsOff) machine.Cli();
    machine.Spend(end + c.latchAfterEnd - 1 - machine.Now());
    const uint32_t r1 = music::MusicClock();
    machine.Sti();  // the waiting interrupt is served
    const uint32_t r2 = music::MusicClock();
    EXPECT_EQ(r1 - r0, end - (t0 + 1) + std::min(c.latchAfterEnd, 0));
    EXPECT_GE(static_cast<int32_t>(r2 - r1), 0);
    machine.Spend(50);
  }
}

// The wait for the next tick was programmed before the tick ran, so a tempo
// change acts on the interval after the next tick.
TEST_F(MusicClock, TempoChangeTakesEffectOneTickLater) {
  Module m = Song(125, Pattern(64).At(0, Ev(0).Fx(0x0F, 0x20)));
  Start(m);
  machine.Spend(65536 + 23868 + 93237 + 1000);
  ASSERT_GE(counts.size(), 5u);
  EXPECT_EQ(std::vector<uint32_t>(counts.begin(), counts.begin() + 5),
            (std::vector<uint32_t>{65536, 23868, 65536, 27701, 65536}));
  EXPECT_EQ(ticks, 3);
}

// A tick longer than the tick period: the nested interrupt advances the
// clock but skips the tick, and the song falls behind by one.
TEST_F(MusicClock, NestedInterruptSkipsTheTick) {
  Module m = Song(125);
  Start(m);
  static platform::Machine* busy;
  static int depth, maxDepth;
  busy = &machine;
  depth = maxDepth = 0;
  onTick = [] {
    maxDepth = std::max(maxDepth, ++depth);
    if (ticks == 1) busy->Spend(30000);  // interrupts are enabled here
    --depth;
  };
  machine.Spend(65536 + 10 * 23868 + 2000);
  EXPECT_EQ(maxDepth, 1);
  EXPECT_EQ(V(S().inTick), 0u);
  EXPECT_EQ(machine.InterruptsDelivered(), 11u);
  EXPECT_EQ(ticks, 10);
}

TEST_F(MusicClock, StopMusicRestoresTheVectorAndTheStandardRate) {
  const platform::FarPtr bios = machine.GetVector(8);
  machine.Out8(0x43, 0x34);  // something else's rate before the music
  machine.Out8(0x40, 0x00);
  machine.Out8(0x40, 0x10);
  Module m = Song(125);
  Start(m);
  EXPECT_NE(machine.GetVector(8), bios);
  EXPECT_EQ(V(S().oldTimerHandler.offset), bios.offset);
  EXPECT_EQ(V(S().oldTimerHandler.selector), bios.selector);
  machine.Spend(200000);
  music::StopMusic();
  started = false;
  EXPECT_EQ(machine.GetVector(8), bios);
  EXPECT_EQ(counts.back(), 65536u);
  machine.Spend(10);
  EXPECT_EQ(machine.pit().Reload(), 65536u);
  EXPECT_EQ(machine.pit().Mode(), 2);
}

// Without a card only the timer and the interrupt controller are touched,
// and the song and the clock still run.
TEST_F(MusicClock, WithoutACardOnlyTimerPortsAreUsed) {
  std::vector<uint16_t> ports;
  machine.portTrace = [&](bool, uint16_t port, uint32_t, int) { ports.push_back(port); };
  Module m = Song(125, Pattern(64).At(0, Ev(0).Note(49, 1)));
  Start(m);
  machine.Spend(65536 + 20 * 23868);
  music::MusicClock();
  for (uint16_t p : ports) ASSERT_TRUE(p == 0x20 || p == 0x40 || p == 0x43) << std::hex << p;
  EXPECT_EQ(ticks, 20);
  EXPECT_EQ(V(S().row), 6u);
  EXPECT_EQ(V(S().channels[0].active), 1);
}

}  // namespace
}  // namespace mxmtest

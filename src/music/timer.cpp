// The player's lifecycle and its clock: IRQ 0 on the PIT, reprogrammed so
// that interrupts fall on the song's ticks, at least every maxCounts counts,
// with the previous owner of vector 8 still called once per 65536 counts.
#include <cstring>

#include "music/gus_driver.h"
#include "music/music.h"
#include "music/player.h"
#include "pc/pc.h"
#include "pc/pc_services.h"

namespace music {
namespace {

constexpr uint16_t kPicCommand = 0x20;    // 8259 OCW2
constexpr uint8_t kEndOfInterrupt = 0x20; // non-specific
constexpr uint16_t kPitCounter0 = 0x40;
constexpr uint16_t kPitControl = 0x43;
constexpr uint8_t kPitRateGenerator = 0x34;  // counter 0, low then high byte, mode 2, binary
constexpr uint8_t kPitLatch0 = 0x00;
constexpr uint8_t kTimerVector = 8;
constexpr uint32_t kBiosPeriod = 65536;      // PIT counts per call of the previous handler

// A count as the counter shows it: 0 is 65536.
uint32_t CountsFrom(uint32_t shown) { return shown ? shown : 65536; }

// The last MusicClock reading while the player owns the timer: its value,
// the base it was read against, and its count (0 once a reload was seen
// whose interrupt is still to come).
struct {
  bool playing;
  uint32_t clock, periodStart, count;
} gLast;

// Counter 0's count at the latch (0 for 65536), with interrupts off.
uint32_t LatchedCount() {
  pc::outp(kPitControl, kPitLatch0);
  const uint32_t low = pc::inp(kPitCounter0);
  const uint32_t high = pc::inp(kPitCounter0);
  return low | (high << 8);
}

uint32_t TickCountsOf(uint8_t tempo) { return tempo == 0 ? kTickCountsBase : kTickCountsBase / tempo; }

// 65536 is written as a zero count.
void ProgramPit(uint32_t counts) {
  pc::outp(kPitControl, kPitRateGenerator);
  pc::outp(kPitCounter0, static_cast<uint8_t>(counts));
  pc::outp(kPitCounter0, static_cast<uint8_t>(counts >> 8));
}

void RunTick(PlayerState& s) {
  s.inTick = 1;
  // The tick runs on the player's own stack at the top of interruptStack; on
  // this host the switch itself is a no-op, the interrupted stack is recorded.
  s.savedStack.offset = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(__builtin_frame_address(0)));
  s.savedStack.selector = s.dataSelector;
  pc::sti();
  UpdateVoices();
  SequencerTick();
  if (gTickObserver) gTickObserver();
  pc::cli();
  s.inTick = 0;
}

}  // namespace

void TimerInterrupt() {
  PlayerState& s = Player();
  s.clockBase += s.periodCounts;
  s.chainCounts += s.periodCounts;
  if (s.chainCounts >= kBiosPeriod) {
    s.chainCounts -= kBiosPeriod;
    pc::CallInterruptHandler(pc::FarPtr{s.oldTimerHandler.selector, s.oldTimerHandler.offset});
  }
  pc::outp(kPicCommand, kEndOfInterrupt);

  if (s.countsToTick > s.maxCounts) {
    s.countsToTick -= s.maxCounts;
  } else {
    s.countsToTick = s.tickCounts;
  }
  const uint32_t toTick = s.countsToTick, longest = s.maxCounts;  // values: the record is packed
  s.periodCounts = toTick < longest ? toTick : longest;
  ProgramPit(s.periodCounts);

  // A tick that comes due while one runs is dropped: the song falls behind.
  if (s.countsToTick == s.tickCounts && s.inTick == 0) RunTick(s);
}

void StartMusic(uint32_t startOrder) {
  PlayerState& s = Player();
  s.order = startOrder;
  s.nextOrder = static_cast<int32_t>(startOrder);
  s.row = 0;
  if (s.gusPort != 0) {
    ResetVoices(s.header.channelCount);
    pc::outp(static_cast<uint16_t>(s.gusPort + 0x102), 0);  // voice 0
    pc::outp(static_cast<uint16_t>(s.gusPort), 9);           // line input off, latches on
  }
  std::memset(s.channels, 0, sizeof(s.channels));
  for (uint32_t c = 0; c < kMaxChannels; ++c) s.channels[c].pan = s.header.initialPan[c];
  s.globalVolume = 64;
  s.nextRow = 0;
  s.speed = s.header.initialSpeed;
  s.tick = static_cast<uint8_t>(s.speed - 1);  // the first tick starts a row
  s.tickCounts = TickCountsOf(s.header.initialTempo);

  s.dataSelector = pc::FlatDataSelector();
  s.countsToTick = 0;
  s.chainCounts = 0;
  s.inTick = 0;
  s.periodCounts = 65536;
  // The clock passes 0 one tick period after the first tick.
  s.clockBase = 0u - 65536u - s.tickCounts;
  gLast = {true, s.clockBase, s.clockBase, 65536};
  const pc::FarPtr old = pc::GetVector(kTimerVector);
  s.oldTimerHandler.offset = old.offset;
  s.oldTimerHandler.selector = old.selector;
  pc::SetVector(kTimerVector, pc::CodeAddress(TimerInterrupt));
  ProgramPit(s.periodCounts);
}

void StopMusic() {
  PlayerState& s = Player();
  pc::SetVector(kTimerVector, pc::FarPtr{s.oldTimerHandler.selector, s.oldTimerHandler.offset});
  ProgramPit(65536);
  gLast.playing = false;
  if (s.gusPort != 0) ResetVoices(14);
}

// The base and the period are read with the latch, before the flags come
// back: a period that ends just after the latch would otherwise have its
// interrupt add it to the base first, and the reading would run a whole
// period ahead.
//
// A period can also have ended (the counter reloaded) with its interrupt not
// yet served: the count is then the next period's while the base still lacks
// the period that ended, and the reading would fall back a whole period. The
// counter shows it: within one period (the same base) its count only goes
// down, so a count above the last reading's means it has reloaded. The clock
// then reads the end of the ended period, until the interrupt, once served,
// restarts the count and the clock goes on from there. A reading below the
// one before (a reload seen first after the base moved) reads so as well:
// the clock never goes back.
//
// (The interrupt controller's request register would show the waiting
// request too, but DOSBox shows IRQ 0 requested there for milliseconds after
// every restart of the count with no interrupt to follow.)
uint32_t MusicClock() {
  const uint32_t flags = pc::SaveFlags();
  pc::cli();
  const uint32_t count = CountsFrom(LatchedCount());
  const PlayerState& s = Player();
  const uint32_t periodStart = s.clockBase, periodEnd = s.clockBase + s.periodCounts;
  uint32_t clock = periodEnd - count;
  if (gLast.playing) {  // else no interrupt of the player's moves the base: the counter alone
    const bool reloaded = periodStart == gLast.periodStart && count > gLast.count;
    if (reloaded || static_cast<int32_t>(clock - gLast.clock) < 0) {
      clock = periodEnd;
      gLast.count = 0;  // every later count of this period is above it: the end holds
    } else {
      gLast.count = count;
    }
    gLast.periodStart = periodStart;
    gLast.clock = clock;
  }
  pc::RestoreFlags(flags);
  return clock;
}

uint32_t MusicClockAtCount(uint32_t count) {
  const PlayerState& s = Player();
  return s.clockBase + s.periodCounts - CountsFrom(count);
}

uint16_t MusicPosition() {
  const PlayerState& s = Player();
  return static_cast<uint16_t>(((s.order & 0xFF) << 8) | (s.row & 0xFF));
}

}  // namespace music

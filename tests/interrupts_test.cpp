#include <gtest/gtest.h>

#include <vector>

#include "platform/services/bios.h"
#include "platform/machine.h"
#include "platform/interrupts/pic.h"
#include "platform/timer/pit.h"
#include "platform/vga/vga.h"

namespace platform {
namespace {

TEST(Interrupts, BiosTimerHandlerCountsTheTick) {
  Machine m;
  m.Spend(65536 * 5 + 100);
  EXPECT_EQ(m.bios().TimerTicks(), 5u);  // 18.2 Hz at the standard rate
  EXPECT_EQ(m.pic().InService(), 0);     // every tick was acknowledged
}

TEST(Interrupts, DeliveredOnlyWithTheFlagSet) {
  Machine m;
  m.Cli();
  m.Spend(65536 * 3 + 100);
  EXPECT_EQ(m.bios().TimerTicks(), 0u);
  m.Sti();  // one pending request, however many periods passed
  EXPECT_EQ(m.bios().TimerTicks(), 1u);
}

// A handler that acknowledges, enables interrupts and keeps the CPU busy sees
// a nested interrupt, as a tick running on its own stack does.
TEST(Interrupts, NestedInterruptAfterEndOfInterrupt) {
  Machine m;
  ScopedMachine scope(m);
  int depth = 0, maxDepth = 0, calls = 0;
  m.SetVector(8, m.RegisterCode([&] {
    ++calls;
    maxDepth = std::max(maxDepth, ++depth);
    m.Out8(0x20, 0x20);
    if (depth == 1) {
      m.Sti();
      m.Spend(1500);  // longer than the period below
      m.Cli();
    }
    --depth;
  }));
  m.Out8(0x43, 0x34);
  m.Out8(0x40, 0xE8);  // 1000 counts
  m.Out8(0x40, 0x03);
  m.Spend(1100);
  EXPECT_EQ(maxDepth, 2);
  EXPECT_GE(calls, 2);
}

// A replay reads a clock logged on a PC whose handlers ran faster: with instant
// interrupts a handler's port accesses take no machine time, and the program's
// own accesses still do.
TEST(Interrupts, InstantInterruptsTakeNoMachineTime) {
  for (const bool instant : {false, true}) {
    SCOPED_TRACE(instant ? "instant" : "timed");
    Machine m;
    ScopedMachine scope(m);
    m.SetInstantInterrupts(instant);
    Clock spent = 0;
    m.SetVector(8, m.RegisterCode([&] {
      const Clock start = m.Now();
      for (int i = 0; i < 200; ++i) m.In8(0x61);
      m.Out8(0x20, 0x20);
      spent = m.Now() - start;
    }));
    m.Out8(0x43, 0x34);
    m.Out8(0x40, 0xE8);  // 1000 counts
    m.Out8(0x40, 0x03);
    m.Spend(1100);
    EXPECT_EQ(spent, instant ? 0u : 201u);
    const Clock before = m.Now();
    m.In8(0x61);
    EXPECT_EQ(m.Now() - before, kPortCost);
  }
}

// An access with nothing due on the way takes a shorter path than one that
// runs devices or is traced; both cost one bus cycle, and an interrupt comes
// at the same access either way. Port traffic with a fast timer, traced and
// not: the same reads, clock, accesses and interrupt points.
TEST(Interrupts, TracedAndUntracedAccessesKeepTheSameTime) {
  struct Run {
    std::vector<uint32_t> reads;
    std::vector<uint64_t> ticksAt;  // PortAccesses at each interrupt
    Clock end = 0;
    uint64_t accesses = 0;
  };
  auto run = [](bool traced) {
    Run r;
    Machine m;
    ScopedMachine scope(m);
    uint64_t traces = 0;
    if (traced) m.portTrace = [&](bool, uint16_t, uint32_t, int) { ++traces; };
    m.SetVector(8, m.RegisterCode([&] {
      r.ticksAt.push_back(m.PortAccesses());
      m.Out8(0x20, 0x20);
    }));
    m.Out8(0x43, 0x34);
    m.Out8(0x40, 37);  // a tick every 37 counts: often inside the traffic below
    m.Out8(0x40, 0);
    for (int i = 0; i < 3000; ++i) {
      switch (i % 4) {
        case 0: r.reads.push_back(m.In8(0x61)); break;
        case 1: m.Out8(0x2F0, static_cast<uint8_t>(i)); break;  // nobody there
        case 2: r.reads.push_back(m.In16(0x2F0)); break;
        default: m.Out16(0x80, static_cast<uint16_t>(i)); break;
      }
      if (i % 97 == 0) m.Spend(11);
    }
    r.end = m.Now();
    r.accesses = m.PortAccesses();
    if (traced) EXPECT_EQ(traces, r.accesses) << "every access traced";
    return r;
  };
  const Run plain = run(false), traced = run(true);
  EXPECT_EQ(plain.reads, traced.reads);
  EXPECT_EQ(plain.ticksAt, traced.ticksAt);
  EXPECT_GT(plain.ticksAt.size(), 100u);
  EXPECT_EQ(plain.end, traced.end);
  EXPECT_EQ(plain.accesses, traced.accesses);
  EXPECT_EQ(plain.accesses, 3003u + plain.ticksAt.size()) << "one per access, the handlers' EOIs with them";
}

TEST(Retrace, SeventyHertzInTextModeAndRetraceEdges) {
  Machine m;
  Vga& vga = m.vga();
  EXPECT_EQ(vga.RefreshHz(), 70u);
  const Clock start = vga.NextRetraceStart(m.Now());
  EXPECT_NEAR(static_cast<double>(start), kPitHz / 70.0, 1.0);
  EXPECT_FALSE(vga.InRetrace(start - 1));
  EXPECT_TRUE(vga.InRetrace(start));
  EXPECT_FALSE(vga.InRetrace(vga.RetraceEnd(start)));
  const uint64_t frames = vga.Frames();
  m.Spend(kPitHz);
  EXPECT_EQ(vga.Frames() - frames, 70u);
  DisplayMode mode;
  mode.graphics = true;
  mode.width = 640;
  mode.height = 480;
  vga.SetMode(mode, true);
  EXPECT_EQ(vga.RefreshHz(), 60u);
}

}  // namespace
}  // namespace platform

#include <gtest/gtest.h>

#include "platform/bios.h"
#include "platform/machine.h"
#include "platform/pic.h"
#include "platform/pit.h"
#include "platform/vga.h"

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

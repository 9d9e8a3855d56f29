#include <gtest/gtest.h>

#include "platform/machine.h"
#include "platform/interrupts/pic.h"
#include "platform/timer/pit.h"

namespace platform {
namespace {

// Programs counter 0 in mode 2 with a count, as the player does.
void Program(Machine& m, uint16_t count) {
  m.Out8(0x43, 0x34);
  m.Out8(0x40, static_cast<uint8_t>(count));
  m.Out8(0x40, static_cast<uint8_t>(count >> 8));
}

uint16_t LatchAndRead(Machine& m) {
  m.Out8(0x43, 0x00);
  const uint8_t lo = m.In8(0x40);
  const uint8_t hi = m.In8(0x40);
  return static_cast<uint16_t>(lo | hi << 8);
}

class PitTest : public ::testing::Test {
 protected:
  void SetUp() override { m.Cli(); }  // count periods without anyone taking the interrupt
  Machine m;
};

TEST_F(PitTest, LatchHoldsTheCountWhileTimeMoves) {
  Program(m, 1000);
  const Clock loaded = m.Now();
  m.Spend(300);
  m.Out8(0x43, 0x00);  // latch at 'loaded + 300 + 1'
  const Clock at = m.Now();
  m.Spend(200);        // the counter runs on; the latch does not
  const uint8_t lo = m.In8(0x40);
  const uint8_t hi = m.In8(0x40);
  EXPECT_EQ((lo | hi << 8), 1000 - static_cast<int>(at - loaded));
  // After both bytes are read the latch is released: live counts again.
  EXPECT_LT(LatchAndRead(m), 1000 - static_cast<int>(at - loaded));
}

TEST_F(PitTest, ModeTwoReloadsAtTheEndOfEachPeriod) {
  Program(m, 500);
  const uint64_t before = m.pit().PeriodsEnded();
  m.Spend(500 * 3 + 10);
  EXPECT_EQ(m.pit().PeriodsEnded() - before, 3u);
  EXPECT_TRUE(m.pic().Requested() & 1);  // IRQ 0 raised (once: requests do not pile up)
  // A count written without a control word waits for the period to end.
  m.Out8(0x40, 0x10);
  m.Out8(0x40, 0x00);
  EXPECT_EQ(m.pit().Reload(), 500u);
  m.Spend(500);
  EXPECT_EQ(m.pit().Reload(), 16u);
}

TEST_F(PitTest, CountZeroMeans65536) {
  Program(m, 0);
  EXPECT_EQ(m.pit().Reload(), 65536u);
  const uint64_t before = m.pit().PeriodsEnded();
  m.Spend(65535 - 10);
  EXPECT_EQ(m.pit().PeriodsEnded(), before);
  m.Spend(20);
  EXPECT_EQ(m.pit().PeriodsEnded(), before + 1);
  const uint16_t c = LatchAndRead(m);
  EXPECT_GT(c, 65500);  // just reloaded: 65536 - a few
}

TEST_F(PitTest, ControlWordStopsTheCounterUntilTheCountIsWritten) {
  Program(m, 100);
  m.Out8(0x43, 0x34);
  const uint64_t before = m.pit().PeriodsEnded();
  m.Spend(1000);
  EXPECT_EQ(m.pit().PeriodsEnded(), before);
  m.Out8(0x40, 100);
  m.Out8(0x40, 0);
  m.Spend(250);
  EXPECT_EQ(m.pit().PeriodsEnded(), before + 2);
}

// With interrupts off across a period's end the counter reloads and IRQ 0
// waits in the request register: a latch then reads the next period's count
// while the request is still there to be seen through OCW3.
TEST_F(PitTest, RequestWaitsBesideTheReloadedCount) {
  Program(m, 1000);
  const Clock start = m.Now();
  m.Spend(1000 + 20);
  EXPECT_EQ(m.In8(0x20), 0x01);  // the request register until OCW3 picks another
  m.Out8(0x20, 0x0B);            // OCW3: the in-service register
  EXPECT_EQ(m.In8(0x20), 0x00);
  m.Out8(0x20, 0x08);            // OCW3 without its read bit keeps the choice
  EXPECT_EQ(m.In8(0x20), 0x00);
  m.Out8(0x20, 0x0A);            // the request register again
  EXPECT_EQ(m.In8(0x20), 0x01);
  m.Out8(0x43, 0x00);
  const Clock latched = m.Now();
  EXPECT_EQ(LatchAndRead(m), 1000 - (latched - start - 1000));
  m.pic().Acknowledge(0);  // the CPU takes it: in service, no longer requested
  m.Out8(0x20, 0x0B);
  EXPECT_EQ(m.In8(0x20), 0x01);
  m.Out8(0x20, 0x0A);
  EXPECT_EQ(m.In8(0x20), 0x00);
}

}  // namespace
}  // namespace platform

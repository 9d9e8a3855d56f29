// HORIZON.EXE's keyboard watch on the virtual PC: its IRQ 1 handler fed by
// the keyboard controller, and frames that look at Escape once each.
#include <gtest/gtest.h>

#include "dos/key_watch.h"
#include "platform/keyboard/keyboard.h"
#include "platform/machine.h"

namespace {

using platform::Clock;
using platform::Keyboard;
using platform::kPitHz;

constexpr uint8_t kA = 0x1E;

class DosKeyWatch : public ::testing::Test {
 protected:
  void SetUp() override {
    watch.Reset();
    m.SetVector(9, m.RegisterCode([this] {
      watch.Drain([this](uint16_t port) { return m.In8(port); });
      m.Out8(0x20, 0x20);
    }));
  }
  uint8_t Entry(uint8_t key) { return watch.Table()[key]; }
  void Present() {
    m.Cli();
    watch.FrameShown();
    m.Sti();
  }
  // Press and release, `length` apart (0: both bytes wait for one interrupt).
  void Tap(uint8_t key, Clock length) {
    m.keyboard().Press(key);
    m.Spend(length);
    m.keyboard().Release(key);
    m.Spend(10);
  }

  platform::Machine m;
  platform::ScopedMachine scope{m};
  dos::KeyWatch watch;
};

// A tap of any length between two looks at Escape, at 5 and 70 frames a
// second, in the loops that look after presenting and in those that look
// just before: the next look sees it.
TEST_F(DosKeyWatch, ATapBetweenTwoLooksIsSeenByTheNext) {
  enum Where { kWhileDrawing, kBetweenLookAndPresent };
  struct Case {
    bool lookBeforePresent;
    Where where;
    Clock frame, tap;
  };
  const Case cases[] = {
      {false, kWhileDrawing, kPitHz / 5, 0},
      {false, kWhileDrawing, kPitHz / 5, kPitHz / 12},
      {false, kWhileDrawing, kPitHz / 70, kPitHz / 200},
      {true, kWhileDrawing, kPitHz / 5, kPitHz / 12},
      {true, kBetweenLookAndPresent, kPitHz / 5, 0},
      {true, kBetweenLookAndPresent, kPitHz / 70, kPitHz / 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lookBeforePresent << " " << c.where << " " << c.frame << " " << c.tap);
    watch.Reset();
    int seenAt = -1;
    const int tapFrame = 2;
    for (int frame = 0; frame < 6 && seenAt < 0; ++frame) {
      m.Spend(c.frame / 2);  // the wait and the drawing
      if (frame == tapFrame && c.where == kWhileDrawing) Tap(Keyboard::kEscape, c.tap);
      if (c.lookBeforePresent && Entry(Keyboard::kEscape)) seenAt = frame;
      if (frame == tapFrame && c.where == kBetweenLookAndPresent) Tap(Keyboard::kEscape, c.tap);
      Present();
      if (!c.lookBeforePresent && Entry(Keyboard::kEscape)) seenAt = frame;
      m.Spend(c.frame / 2);
    }
    EXPECT_EQ(seenAt, c.where == kWhileDrawing ? tapFrame : tapFrame + 1);
  }
}

// The table keeps its meaning: 1 while down, 0 once up, entry 0 the last
// make code; a change waits only for its own key, in order.
TEST_F(DosKeyWatch, EachChangeLastsTwoPresentsAndOtherKeysGoOn) {
  Tap(kA, 0);
  Tap(kA, 0);                   // a second tap of the same key
  m.keyboard().Press(Keyboard::kEscape);
  m.Spend(10);
  EXPECT_EQ(Entry(kA), 1);
  EXPECT_EQ(Entry(Keyboard::kEscape), 1);  // not held behind A's waiting changes
  EXPECT_EQ(Entry(0), Keyboard::kEscape);
  const uint8_t wantA[] = {1, 0, 0, 1, 1, 0, 0};  // after each present
  for (uint8_t want : wantA) {
    Present();
    EXPECT_EQ(Entry(kA), want);
  }
  EXPECT_EQ(Entry(0), kA);  // A's second make went in last
  m.keyboard().Release(Keyboard::kEscape);  // held for long: its release goes in at once
  m.Spend(10);
  EXPECT_EQ(Entry(Keyboard::kEscape), 0);
}

// Repeats of a held key change nothing and wait for nothing; a flood of
// changes beyond the queue lets the oldest in rather than lose any.
TEST_F(DosKeyWatch, RepeatsAndFloods) {
  watch.Byte(kA);
  watch.Byte(kA);
  watch.Byte(kA);
  EXPECT_EQ(Entry(kA), 1);
  for (uint32_t i = 0; i < dos::KeyWatch::kQueueBytes + 1; ++i) watch.Byte(i % 2 ? kA : kA | 0x80);
  EXPECT_EQ(Entry(kA), 0);  // the first break went in when the queue overflowed
  int changes = 0;
  for (int i = 0; i < 200; ++i) {
    const uint8_t before = Entry(kA);
    watch.FrameShown();
    changes += Entry(kA) != before;
  }
  EXPECT_EQ(changes, static_cast<int>(dos::KeyWatch::kQueueBytes));  // every byte still queued went in
  EXPECT_EQ(Entry(kA), 0);  // the last one a break
}

}  // namespace

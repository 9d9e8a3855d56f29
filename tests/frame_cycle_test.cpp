/*
 * Checks how clock readings turn into frame steps, how parts end and hand control back, what a
 * program reset clears, and how the progress bar is stored and drawn. The code under test keeps
 * its state in globals, so the tests set known values first and some reset them afterwards. Those
 * that touch interrupt vectors or the console install a Machine through ScopedMachine before
 * anything else.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/frame.h"
#include "demo/demo_main.h"
#include "demo/progress.h"
#include "music/player.h"
#include "video/present.h"
#include "video/vesa.h"
#include "platform/services/console.h"
#include "platform/services/bios.h"
#include "platform/machine.h"
#include "platform/services/program.h"

namespace framework {
namespace {

// The quotient is rounded down but never below one: 76020 / 26214 gives 2, and 26213 / 26214 gives
// 1 rather than 0. The last row shows that readings above 2^31 still count in full.
TEST(FrameCycle, StepsFromClockReadings) {
  struct Case { uint32_t previous, now, divisor, steps; const char* what; };
  const Case cases[] = {
      {1000, 1000 + 26213, 26214, 1, "less than one divisor still advances one step"},
      {1000, 1000 + 26214, 26214, 1, "exactly one divisor"},
      {0, 76020, 26214, 2, "2.9 divisors advance 2: the fraction is dropped"},
      {0xFFFFFF00u, 0x100, 26214, 1, "a clock that wrapped past 2^32 counts as one step"},
      {0x80000000u, 0x80000000u + 59918u * 40u, 59918, 40, "a long frame"},
      {0xFFFF0000u, 0xFFFFFFFFu, 1, 65535, "no wrap near the top"},
  };
  for (const auto& c : cases) EXPECT_EQ(FrameStepFor(c.previous, c.now, c.divisor), c.steps) << c.what;
}

// Every way out of a part comes back to the innermost RunPart, with how it
// ended; an outer part goes on after an inner one has been left.
TEST(PartExit, EachWayBackToTheInnermostRunPart) {
  // Static, so the captureless lambdas below can write it and still convert to plain function
  // pointers.
  static int after;  // steps the parts reached
  struct Case {
    void (*part)();
    PartExit how;
    int after;
    const char* what;
  };
  const Case cases[] = {
      {[] { after = 1; }, PartExit::Returned, 1, "a part that returns"},
      {[] { EndPart(); after = 1; }, PartExit::Ended, 0, "the closing dissolve's end"},
      {[] { LeavePart(PartExit::Left); }, PartExit::Left, 0, "a stand-in cycle's stop"},
      {[] {
         // EndPart itself serves as the inner part. The two correct exits add up to 10 + 1 = 11; a
         // wrong second one would give 10 - 100 = -90.
         after = RunPart(EndPart) == PartExit::Ended ? 10 : -1;
         after += RunPart([] { LeavePart(PartExit::Left); }) == PartExit::Left ? 1 : -100;
       },
       PartExit::Returned, 11, "inner parts ended and left; the outer one went on and returned"},
      {[] {
         RunPart([] {});
         EndPart();
       },
       PartExit::Ended, 0, "after an inner part returned, the outer one's exit is its own again"},
  };
  for (const Case& c : cases) {
    // A part left early never stores its count, so each case has to start from zero.
    after = 0;
    EXPECT_EQ(RunPart(c.part), c.how) << c.what;
    EXPECT_EQ(after, c.after) << c.what;
  }
}

TEST(PartExit, EscapeAbortsWithTheWatchOffAndTheEntryCleared) {
  platform::Machine m;
  platform::ScopedMachine scope(m);
  ResetFrameCycle();
  const platform::FarPtr bios = m.GetVector(9);
  KeyboardWatchOn();
  // Without this check the last vector comparison would also pass if the watch had never been
  // installed.
  ASSERT_NE(m.GetVector(9), bios);
  EXPECT_EQ(RunPart([] { TestEscape(); }), PartExit::Returned) << "Escape up";
  // Scan code 1 is Escape; setting its entry directly takes the place of a key press.
  KeyStates[1] = 1;
  EXPECT_EQ(RunPart([] { TestEscape(); }), PartExit::Aborted);
  EXPECT_EQ(KeyStates[1], 0);
  EXPECT_EQ(m.GetVector(9), bios) << "the keyboard watch is off";
  ResetFrameCycle();
}

// What a second program in the same process starts with: every subsystem's
// state as at load, whatever the first one left.
TEST(ProgramLoad, ResetProgramLeavesNothingOfTheRunBefore) {
  platform::Machine m;
  platform::ScopedMachine scope(m);
  // The values set here differ from those expected after the reset, so a subsystem it skips shows
  // up.
  PartIndex = 9;
  MusicEnabled = 0;
  LastClock = 1234;
  FrameStep = 7;
  uint8_t keys[128] = {};
  // Points at a local array, so the reset has to drop the pointer before the array goes out of
  // scope.
  KeyStates = keys;
  ProgressTick();
  ModuleData = ModuleBytes = BallData = 0x200000;
  video::VbeModeCount = 3;
  video::LfbMapped = true;
  video::PresentFrame = nullptr;
  music::gPlayerSlot = 0x300000;

  ResetProgram();
  EXPECT_EQ(PartIndex, 0);
  EXPECT_EQ(MusicEnabled, 1u);
  EXPECT_EQ(LastClock, 0u);
  EXPECT_EQ(FrameStep, 0u);
  EXPECT_EQ(KeyStates, nullptr);
  EXPECT_EQ(ProgressCursor, ProgressBar + 22);
  EXPECT_EQ(ProgressBar[22], 0xF9);
  EXPECT_EQ(ModuleData | ModuleBytes | BallData, 0u);
  EXPECT_EQ(video::VbeModeCount, 0);
  EXPECT_FALSE(video::LfbMapped);
  EXPECT_EQ(video::PresentFrame, video::Message320x240);
  EXPECT_EQ(music::gPlayerSlot, 0u);
}

TEST(ProgressBar, BytesOfTheLine) {
  ResetProgressBar();
  // The text up to and including the bracket takes 4 + 1 + 1 + 15 + 1 = 22 bytes, which puts the
  // first cell at offset 22. The $ ends a DOS string print; the literal's own NUL is left out of
  // the size check.
  const uint8_t expected[] = "    \xFE Building world [\xF9\xF9\xF9\xF9\xF9\xF9\xF9\xF9\xF9\xF9\xF9\xF9\xF9\xF9\xF9\xF9]\r\n$";
  ASSERT_EQ(sizeof(ProgressBar), sizeof(expected) - 1);
  EXPECT_EQ(0, std::memcmp(ProgressBar, expected, sizeof(ProgressBar)));
  EXPECT_EQ(ProgressCursor, ProgressBar + 22);  // the first cell
}

TEST(ProgressBar, TickFillsCellsAndRedrawsInPlace) {
  platform::Machine m;
  platform::ScopedMachine scope(m);
  ResetProgressBar();
  ShowProgress();
  for (int i = 0; i < 3; ++i) ProgressTick();
  platform::Console& con = m.bios().console();
  // The cursor stands on the bar's own line (row 0), so each print overwrote it.
  EXPECT_EQ(con.CursorRow(), 0);
  EXPECT_EQ(con.CursorCol(), 0);
  // Code page 437 shows 0xFE as U+25A0 and 0xF9 as U+2219. Three ticks fill three of the 16 cells
  // and leave 13 dots.
  EXPECT_EQ(con.RowText(0), "    \u25A0 Building world [\u25A0\u25A0\u25A0" + [] {
              std::string dots;
              for (int i = 0; i < 13; ++i) dots += "\u2219";
              return dots;
            }() + "]");
  EXPECT_EQ(con.RowText(1), "");
  ResetProgressBar();
}

}  // namespace
}  // namespace framework

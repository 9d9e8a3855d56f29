/*
 * Paces a part by the music clock: WaitFrame waits out retraces until the clock moves, then leaves
 * the elapsed animation steps in FrameStep.
 */
#include "framework/frame.h"

#include "music/music.h"
#include "pc/pc.h"
#include "pc/pc_services.h"

namespace framework {

void ResetFrameCycle() {
  PartIndex = 0;
  MusicEnabled = 1;
  LastClock = 0;
  FrameStep = 0;
  KeyStates = nullptr;
}

void WaitClockMove() {
  uint32_t now;
  do {
    pc::WaitRetrace();
    now = music::MusicClock();
  } while (now == LastClock);
  LastClock = now;
}

uint32_t FrameStepFor(uint32_t previous, uint32_t now, uint32_t divisor) {
  if (now < previous) return 1;  // the clock wrapped
  // With a divisor of 100, 250 elapsed counts give 2 steps; 40 give 0, raised to 1.
  const uint32_t steps = (now - previous) / divisor;  // the fraction is not carried
  return steps ? steps : 1;
}

uint32_t WaitFrame(uint32_t divisor) {
  // Saved first, since WaitClockMove overwrites LastClock.
  const uint32_t previous = LastClock;
  WaitClockMove();
  FrameStep = FrameStepFor(previous, LastClock, divisor);
  return FrameStep;
}

void KeyboardWatchOn() {
  KeyStates = pc::Ptr(pc::KeyboardWatch(1));
}

bool EscapeHeld() { return KeyStates && KeyStates[1] == 1; }

void AbortDemo() {
  // Must precede LeavePart, which does not return.
  if (KeyStates) KeyStates[1] = 0;
  pc::KeyboardWatch(0);
  LeavePart(PartExit::Aborted);
}

void EndPart() { LeavePart(PartExit::Ended); }

}  // namespace framework

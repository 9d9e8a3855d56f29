#include "framework/frame.h"

#include "music/music.h"
#include "platform/extender.h"
#include "platform/machine.h"

namespace framework {

void WaitClockMove() {
  platform::Extender& ext = platform::Current().extender();
  uint32_t now;
  do {
    ext.WaitRetrace();
    now = music::MusicClock();
  } while (now == LastClock);
  LastClock = now;
}

uint32_t WaitFrame(uint32_t divisor) {
  const uint32_t previous = LastClock;
  WaitClockMove();
  const uint32_t now = LastClock;
  const uint32_t d = now - previous;  // unsigned: a wrap of the clock is caught below
  if (now < previous) {
    FrameStep = 1;
  } else {
    FrameStep = d / divisor;
    if (FrameStep == 0) FrameStep = 1;
  }
  return FrameStep;
}

void KeyboardWatchOn() {
  KeyStates = platform::Current().Ptr(platform::Current().extender().KeyboardWatch(true));
}

bool EscapeHeld() { return KeyStates && KeyStates[1] == 1; }

void AbortDemo() {
  if (KeyStates) KeyStates[1] = 0;
  platform::Current().extender().KeyboardWatch(false);
  throw DemoAborted{};
}

void EndPart() { throw PartEnded{}; }

}  // namespace framework

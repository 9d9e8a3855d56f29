// The frame cycle shared by every effect part, the Escape exit, and the
// framework's globals.
#pragma once
#include <cstdint>

#include "framework/part_exit.h"

namespace framework {

inline uint8_t PartIndex = 0;        // number of the running part
inline uint32_t MusicEnabled = 1;    // cleared when no sound card is found
inline uint32_t LastClock = 0;       // MusicClock at the previous frame of the running part
inline uint32_t FrameStep = 0;       // animation steps of the current frame (>= 1 once paced)
inline uint8_t* KeyStates = nullptr; // the extender's 128-entry key-state table (entry 1 = Escape)

// The globals above as at program load (no key-state table yet).
void ResetFrameCycle();

// Waits for the end of a retrace until MusicClock has moved, then turns the
// elapsed counts into FrameStep with the part's divisor. Returns FrameStep.
uint32_t WaitFrame(uint32_t divisor);
// The step count of WaitFrame alone: the animation steps between two clock readings
// (a reading below the previous one, a wrap, counts as one step).
uint32_t FrameStepFor(uint32_t previous, uint32_t now, uint32_t divisor);
// The wait of WaitFrame alone: at least one retrace, until MusicClock differs
// from LastClock; LastClock takes the new value, FrameStep is left alone.
void WaitClockMove();

// Switches the extender's keyboard watch on (a second call changes nothing).
void KeyboardWatchOn();
// The Escape entry of the key-state table, as it stands now.
bool EscapeHeld();
// A held Escape key ends the demo.
inline void TestEscape();

// Ends the presentation from inside any part: the Escape entry cleared, the
// keyboard watch off, and the part sequence's RunPart returns
// PartExit::Aborted. Never returns.
[[noreturn]] void AbortDemo();
// Ends the running part at once: its RunPart returns PartExit::Ended, and the
// sequence goes on as if the part had returned (used by the closing dissolve).
[[noreturn]] void EndPart();

}  // namespace framework

inline void framework::TestEscape() {
  if (EscapeHeld()) AbortDemo();
}

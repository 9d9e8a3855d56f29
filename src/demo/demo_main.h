// The program's entry: start-up, precalculation, music, the part sequence and
// the shut-down, on the current virtual PC.
#pragma once
#include <cstdint>

namespace framework {

[[noreturn]] void DemoMain();

// Every subsystem's state as at program load: a host that runs the program
// more than once in one process calls it before each DemoMain (on DOS the
// load itself does it).
void ResetProgram();

// Linear addresses of the two data files, as loaded.
inline uint32_t ModuleData = 0, ModuleBytes = 0;
inline uint32_t BallData = 0;

// Observers for tools (null in the demo): after the precalculation, before the music.
inline void (*AfterPrecalc)() = nullptr;

// The precalculation step of one progress-bar cell (2 to 15).
void PrecalcCell(int cell);

}  // namespace framework

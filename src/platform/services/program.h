// Runs a DOS program on a machine: makes the machine current, calls the
// program's entry, and turns its exit (DOS 4Ch) into a return code. The exit
// jumps back past the program's frames: the entry must keep no object with a
// destructor alive in them (the demo core keeps none).
#pragma once
#include <functional>

#include "platform/machine.h"

namespace platform {

int RunProgram(Machine& m, const std::function<void()>& entry);

}  // namespace platform

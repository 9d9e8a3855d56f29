// Runs a DOS program on a machine: makes the machine current, calls the
// program's entry, and turns its exit (DOS 4Ch) into a return code.
#pragma once
#include <functional>

#include "platform/machine.h"

namespace platform {

int RunProgram(Machine& m, const std::function<void()>& entry);

}  // namespace platform

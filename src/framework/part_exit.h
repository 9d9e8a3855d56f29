// Leaving the running part from anywhere inside it: the closing dissolve ends
// a part, a held Escape key ends the presentation, and control comes back to
// the part sequence, which called the part through RunPart.
//
// Why a jump buffer per part, not a status that the frame cycle returns and
// every part loop tests: the parts' loops stay as they are (no test in them,
// nothing to forget in a new part), the exit costs nothing until it is taken,
// and it needs neither C++ exceptions nor a C library (__builtin_setjmp and
// __builtin_longjmp compile freestanding). What it asks of the code in
// between: no frame between RunPart and the jump has a destructor to run. The
// core keeps none (no heap, no objects that own anything), and a test's or
// tool's own frame cycle that leaves a part must keep none either.
#pragma once
#include <cstdint>

namespace framework {

// How a part call came back to RunPart.
enum class PartExit : uint8_t {
  Returned,  // the part returned by itself
  Ended,     // EndPart: the closing dissolve is complete
  Aborted,   // AbortDemo: Escape, the presentation ends
  Left,      // LeavePart(Left): a frame cycle of a test or tool stopped the part
};

// Calls `part` (with `context`); returns how it came back. Calls nest: a
// jump goes to the innermost RunPart.
PartExit RunPart(void (*part)());
PartExit RunPart(void (*part)(void* context), void* context);

// Jumps back to the innermost RunPart, which returns `how`. Without a
// RunPart around it the program stops at once (a fault of the caller).
[[noreturn]] void LeavePart(PartExit how);

}  // namespace framework

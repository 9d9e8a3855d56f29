// Ctrl+C (SIGINT), SIGTERM, a hang-up (SIGHUP) and a closed pipe (SIGPIPE)
// end a run cleanly: the handler only notes the signal; the run looks at it
// between retraces, removes what it has written and ends with 128 + the
// signal's number (130, 143, 129, 141). A second SIGINT, SIGTERM or SIGHUP
// ends the process at once, as a user pressing Ctrl+C twice expects; further
// writes to the closed pipe only fail.
#pragma once
#include <cstddef>

namespace host {

// At a program's start: a standard descriptor (0-2) it was started without
// is taken by /dev/null, opened read-only, so that no file the run opens gets
// its number (console lines would land in it), and a write to it fails as
// one to a closed descriptor does.
void HoldStandardDescriptors();

// Installs the handlers (and keeps SDL from installing its own).
void CatchInterrupts();
// The signal that arrived, or 0; nonzero too once standard output failed.
int Interrupted();
// 128 + the signal's number; 2 after standard output failed.
int InterruptedExitCode();

// Writes to standard output, and ends the run as an interrupt does when that
// fails (a closed pipe raises SIGPIPE; any other failure is named on stderr
// by `program`).
void WriteStdout(const char* program, const void* data, size_t bytes);

// At a program's end: flushes standard output, and names a failure to write
// it ("PROGRAM: cannot write standard output: No space left on device").
// Returns `code`, or 2 when standard output failed.
int FinishStdout(const char* program, int code);

}  // namespace host

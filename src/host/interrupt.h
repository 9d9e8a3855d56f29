// Ctrl+C (SIGINT) and SIGTERM end a run cleanly: the handler only notes the
// signal; the run looks at it between retraces, removes what it has written
// and ends with 128 + the signal's number (130, 143). A second signal ends the
// process at once, as a user pressing Ctrl+C twice expects.
#pragma once

namespace host {

// Installs the handlers (and keeps SDL from installing its own).
void CatchInterrupts();
// The signal that arrived (SIGINT or SIGTERM), or 0.
int Interrupted();
// 128 + the signal's number.
int InterruptedExitCode();

}  // namespace host

#include "platform/services/program.h"

#include <csetjmp>

#include "platform/services/dos.h"
#include "platform/services/extender.h"

namespace platform {

namespace {

// The program's exit (DOS 4Ch) jumps back here past the program's frames.
// Not inlined, and what lives across the jump is volatile.
__attribute__((noinline)) int Run(Machine& m, const std::function<void()>& entry) {
  Dos& dos = m.dos();
  std::jmp_buf buffer;
  std::jmp_buf* volatile outer = dos.exitJump;
  dos.exitJump = &buffer;
  volatile int code = 0;
  if (setjmp(buffer) == 0) {
    entry();
  } else {
    code = m.dos().exitCode;
  }
  m.dos().exitJump = outer;
  return code;
}

}  // namespace

int RunProgram(Machine& m, const std::function<void()>& entry) {
  ScopedMachine scope(m);
  const int code = Run(m, entry);
  m.extender().Shutdown();  // the extender removes its keyboard handler at exit
  return code;
}

}  // namespace platform

#include "platform/program.h"

#include "platform/dos.h"
#include "platform/extender.h"

namespace platform {

int RunProgram(Machine& m, const std::function<void()>& entry) {
  ScopedMachine scope(m);
  int code = 0;
  try {
    entry();
  } catch (const ProgramExit& e) {
    code = e.code;
  }
  m.extender().Shutdown();  // the extender removes its keyboard handler at exit
  return code;
}

}  // namespace platform

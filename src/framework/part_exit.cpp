#include "framework/part_exit.h"

#if defined(__SANITIZE_ADDRESS__)
extern "C" void __asan_handle_no_return();
#endif

namespace framework {

namespace {

// The innermost RunPart's jump buffer (frame address, resume address, stack
// pointer, as __builtin_setjmp stores them) and how the jump leaves it.
void** gExit = nullptr;
PartExit gHow = PartExit::Returned;

// Not inlined: the caller's own variables never live across the jump.
__attribute__((noinline)) PartExit Run(void (*part)(void*), void* context) {
  void* buffer[5];
  void** volatile outer = gExit;
  gExit = buffer;
  PartExit how = PartExit::Returned;
  if (__builtin_setjmp(buffer) == 0) {
    part(context);
  } else {
    how = gHow;
  }
  gExit = outer;
  return how;
}

struct Plain {
  void (*part)();
};
void CallPlain(void* plain) { static_cast<Plain*>(plain)->part(); }

}  // namespace

PartExit RunPart(void (*part)()) {
  Plain plain{part};
  return Run(CallPlain, &plain);
}

PartExit RunPart(void (*part)(void*), void* context) { return Run(part, context); }

void LeavePart(PartExit how) {
  if (!gExit) __builtin_trap();
  gHow = how;
#if defined(__SANITIZE_ADDRESS__)
  __asan_handle_no_return();  // the skipped frames' stack is no longer in use
#endif
  __builtin_longjmp(gExit, 1);
}

}  // namespace framework

#include "framework/part_exit.h"

#if defined(__SANITIZE_ADDRESS__)
extern "C" void __asan_handle_no_return();
#endif

// WebAssembly has no stack of its own to jump on: there the C library's
// setjmp (the toolchain's own unwinding) does what the builtins do elsewhere.
#if defined(__EMSCRIPTEN__)
#include <setjmp.h>
#define HORIZON_SETJMP(b) setjmp(b)
#define HORIZON_LONGJMP(b) longjmp(b, 1)
#else
#define HORIZON_SETJMP(b) __builtin_setjmp(b)
#define HORIZON_LONGJMP(b) __builtin_longjmp(b, 1)
#endif

namespace framework {

namespace {

// The innermost RunPart's jump buffer (frame address, resume address, stack
// pointer, as __builtin_setjmp stores them) and how the jump leaves it.
struct JumpBuffer {
#if defined(__EMSCRIPTEN__)
  jmp_buf at;
#else
  void* at[5];
#endif
};
JumpBuffer* gExit = nullptr;
PartExit gHow = PartExit::Returned;

// Not inlined: the caller's own variables never live across the jump.
__attribute__((noinline)) PartExit Run(void (*part)(void*), void* context) {
  JumpBuffer buffer;
  JumpBuffer* volatile outer = gExit;
  gExit = &buffer;
  PartExit how = PartExit::Returned;
  if (HORIZON_SETJMP(buffer.at) == 0) {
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
  HORIZON_LONGJMP(gExit->at);
}

}  // namespace framework

// DOS interrupt 21h as the program uses it: 09h print a "$"-terminated
// string, 0Ch with AL = 99h flush the keyboard buffer, 25h/35h set and get an
// interrupt vector, 4Ch exit with a code. Also the program's environment block.
#pragma once
#include <csetjmp>
#include <cstdint>
#include <string>

#include "platform/machine.h"

namespace platform {

inline constexpr uint32_t kEnvironmentBlock = 0x1000;  // linear address of the environment
inline constexpr uint32_t kEnvironmentBytes = 0x800;

class Dos {
 public:
  explicit Dos(Machine& m);

  void PrintString(const uint8_t* text);  // 09h, up to the '$'
  void PrintString(const char* text) { PrintString(reinterpret_cast<const uint8_t*>(text)); }
  void FlushKeyboard();                   // 0Ch, AL = 99h
  FarPtr GetVector(uint8_t n);            // 35h
  void SetVector(uint8_t n, FarPtr p);    // 25h
  // 4Ch: jumps back to RunProgram, which returns the code. Nothing of the
  // frames in between runs on, so none of them may have a destructor to run.
  [[noreturn]] void Exit(int code);

  // Where Exit jumps (a setjmp buffer of RunProgram's), and the code.
  std::jmp_buf* exitJump = nullptr;
  int exitCode = 0;

  uint32_t EnvironmentAddress() const { return kEnvironmentBlock; }

 private:
  Machine& m_;
};

}  // namespace platform

/*
 * Provides DOS services on top of the machine and its BIOS. The constructor lays out the
 * environment block in RAM; later calls pass text to the console and vectors to the machine. Exit
 * needs exitJump to point to a live setjmp context.
 */
#include "platform/services/dos.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/services/bios.h"

namespace platform {

Dos::Dos(Machine& m) : m_(m) {
  // The environment: NAME=VALUE strings, each zero-terminated, then an empty one.
  uint8_t* env = m.Ram() + kEnvironmentBlock;
  std::memset(env, 0, kEnvironmentBytes);
  std::istringstream lines(m.config().environment);
  std::string line;
  uint32_t at = 0;
  while (std::getline(lines, line)) {
    // The 2 reserves the string's own zero and the final empty string's. A line that does not fit
    // is skipped whole, and later shorter ones are still tried.
    if (line.empty() || at + line.size() + 2 > kEnvironmentBytes) continue;
    std::memcpy(env + at, line.data(), line.size());
    at += static_cast<uint32_t>(line.size()) + 1;
  }
}

void Dos::PrintString(const uint8_t* text) {
  m_.Spend(10);
  Console& con = m_.bios().console();
  // Only '$' ends the text; a zero byte does not.
  for (const uint8_t* p = text; *p != '$'; ++p) con.Put(*p);
  con.Flush();
}

void Dos::FlushKeyboard() { m_.bios().FlushKeyBuffer(); }

FarPtr Dos::GetVector(uint8_t n) { return m_.GetVector(n); }

void Dos::SetVector(uint8_t n, FarPtr p) {
  // The vector changes with interrupts off, as DOS does it.
  const uint32_t flags = m_.SaveFlags();
  m_.Cli();
  m_.SetVector(n, p);
  m_.RestoreFlags(flags);
}

void Dos::Exit(int code) {
  if (!exitJump) {
    std::fprintf(stderr, "DOS exit %d with no program running\n", code);
    std::abort();
  }
  exitCode = code;
  std::longjmp(*exitJump, 1);
}

}  // namespace platform

/*
 * Tests the card with two bytes written and read back, and on a mismatch copies the environment
 * strings, less ULTRASND, into a static buffer. Card registers take two writes, number then value,
 * so the helpers' order matters. The probe leaves the card in reset.
 */
#include "dos/gus_probe.h"

#include <cstring>

#include "dos/extender.h"
#include "dos/port_io.h"
#include "music/music.h"

namespace dos {
namespace {

constexpr uint16_t kVoiceSelect = 0x102, kRegister = 0x103, kData16 = 0x104, kData8 = 0x105, kMemory = 0x107;
constexpr uint8_t kReset = 0x4C, kAddressLow = 0x43, kAddressHigh = 0x44;

void Delay(uint16_t port) {
  for (int i = 0; i < 7; ++i) inp(static_cast<uint16_t>(port + kMemory));
}

void SetRegister8(uint16_t port, uint8_t reg, uint8_t value) {
  outp(static_cast<uint16_t>(port + kRegister), reg);
  outp(static_cast<uint16_t>(port + kData8), value);
}

// Address 0x12345 goes out as 0x2345, then 0x01.
void SetAddress(uint16_t port, uint32_t address) {
  outp(static_cast<uint16_t>(port + kRegister), kAddressLow);
  outpw(static_cast<uint16_t>(port + kData16), static_cast<uint16_t>(address));
  SetRegister8(port, kAddressHigh, static_cast<uint8_t>(address >> 16));
}

char gFiltered[4096];

}  // namespace

bool GusAnswers(uint16_t port) {
  SetRegister8(port, kReset, 0);
  Delay(port);
  Delay(port);
  SetRegister8(port, kReset, 1);
  Delay(port);
  Delay(port);
  const uint8_t pattern[2] = {0xAA, 0x55};
  // Both bytes are written before either is read, so a port that merely echoes the last write
  // (0x55) fails at address 0.
  for (uint32_t a = 0; a < 2; ++a) {
    SetAddress(port, a);
    outp(static_cast<uint16_t>(port + kMemory), pattern[a]);
  }
  bool same = true;
  for (uint32_t a = 0; a < 2; ++a) {
    SetAddress(port, a);
    same = same && inp(static_cast<uint16_t>(port + kMemory)) == pattern[a];
  }
  outp(static_cast<uint16_t>(port + kVoiceSelect), 0);
  SetRegister8(port, kReset, 0);  // the demo resets the card itself
  return same;
}

uint32_t DemoEnvironment() {
  const uint32_t env = EnvironmentLinear();
  const uint32_t port = music::DetectGus(env);
  if (port == 0 || GusAnswers(static_cast<uint16_t>(port))) return env;
  const char* from = reinterpret_cast<const char*>(LinearPtr(env));
  size_t at = 0;
  while (*from) {
    const size_t n = strlen(from) + 1;
    // Keeps at within 4094, leaving room for the final zero; a string too long is dropped whole.
    if (strncmp(from, "ULTRASND=", 9) != 0 && at + n < sizeof gFiltered - 1) {
      memcpy(gFiltered + at, from, n);
      at += n;
    }
    from += n;
  }
  gFiltered[at] = 0;
  // Static storage keeps this address valid after return.
  return LinearOf(gFiltered);
}

}  // namespace dos

// Port I/O on the real machine.
#pragma once
#include <cstdint>

namespace dos {

inline uint8_t inp(uint16_t port) {
  uint8_t v;
  // Volatile keeps repeated reads from being merged or dropped; "Nd" encodes a constant port up to
  // 255 in the instruction, otherwise uses DX.
  __asm__ volatile("inb %1, %0" : "=a"(v) : "Nd"(port));
  return v;
}
inline void outp(uint16_t port, uint8_t v) { __asm__ volatile("outb %0, %1" ::"a"(v), "Nd"(port)); }
inline uint16_t inpw(uint16_t port) {
  uint16_t v;
  __asm__ volatile("inw %1, %0" : "=a"(v) : "Nd"(port));
  return v;
}
// The low byte belongs to port, the high byte to port + 1: 0x0204 puts 0x04 at port.
inline void outpw(uint16_t port, uint16_t v) { __asm__ volatile("outw %0, %1" ::"a"(v), "Nd"(port)); }

}  // namespace dos

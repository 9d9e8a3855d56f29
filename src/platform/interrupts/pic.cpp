/*
 * Holds requests back by mask and priority: Raise sets a request, Deliverable picks a line,
 * Acknowledge marks it in service, and an end of interrupt written to port 20h releases it.
 */
#include "platform/interrupts/pic.h"

namespace platform {

Pic::Pic(Machine& m) { m.MapPorts(0x20, 0x21, this); }

int Pic::Deliverable() const {
  const uint8_t pending = static_cast<uint8_t>(irr_ & ~imr_);
  for (int line = 0; line < 8; ++line) {
    if (isr_ & (1u << line)) return -1;  // same or higher priority in service
    if (pending & (1u << line)) return line;
  }
  return -1;
}

void Pic::Acknowledge(int line) {
  irr_ = static_cast<uint8_t>(irr_ & ~(1u << line));
  isr_ = static_cast<uint8_t>(isr_ | (1u << line));
}

uint8_t Pic::In8(uint16_t port) {
  if (port == 0x21) return imr_;
  return readInService_ ? isr_ : irr_;
}

void Pic::Out8(uint16_t port, uint8_t value) {
  if (port == 0x21) {
    imr_ = value;
    return;
  }
  if ((value & 0x18) == 0x08) {  // OCW3
    if (value & 0x02) readInService_ = (value & 0x01) != 0;
    return;
  }
  if (value == 0x20) {  // non-specific EOI
    // The lowest set bit is the highest priority, which with nested handlers is the innermost one.
    for (int line = 0; line < 8; ++line)
      if (isr_ & (1u << line)) {
        isr_ = static_cast<uint8_t>(isr_ & ~(1u << line));
        break;
      }
  } else if ((value & 0xF8) == 0x60) {  // specific EOI
    isr_ = static_cast<uint8_t>(isr_ & ~(1u << (value & 7)));
  }
}

}  // namespace platform

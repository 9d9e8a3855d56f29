// Intel 8259 programmable interrupt controller (master only: IRQ 0-7 on
// vectors 08h-0Fh, priority 0 highest).
//
//   port  dir  meaning
//   20h   w    OCW2 (bit 3 clear): 20h non-specific end of interrupt (clears the
//                highest in-service bit), 6xh specific end of interrupt of line x
//              OCW3 (bits 4-3 = 01): with bit 1 set, bit 0 picks what 20h reads:
//                0 the request register (0Ah), 1 the in-service register (0Bh)
//   20h   r    the register OCW3 picked (the request register until then)
//   21h   r/w  interrupt mask register
//
// A request stays in the request register from the line's rising edge until
// the CPU takes the interrupt, so code running with interrupts off sees there
// an interrupt that is due but not yet served.
#pragma once
#include <cstdint>

#include "platform/machine.h"

namespace platform {

class Pic final : public PortDevice {
 public:
  explicit Pic(Machine& m);
  uint8_t In8(uint16_t port) override;
  void Out8(uint16_t port, uint8_t value) override;

  void Raise(int line) { irr_ |= static_cast<uint8_t>(1u << line); }
  // The line to deliver now, or -1: requested, unmasked, and above everything in service.
  int Deliverable() const;
  // The CPU takes the interrupt: request moves to in-service.
  void Acknowledge(int line);
  uint8_t InService() const { return isr_; }
  uint8_t Requested() const { return irr_; }

 private:
  uint8_t irr_ = 0, isr_ = 0, imr_ = 0;
  bool readInService_ = false;  // OCW3's choice for reads of 20h
};

}  // namespace platform

// Intel 8253/8254 programmable interval timer, counter 0 (IRQ 0).
//
//   port  dir  meaning
//   40h   r/w  counter 0 data: count bytes (low then high in access mode 3)
//   43h   w    control word: bits 7-6 counter, 5-4 access (00 latch, 01 low,
//                10 high, 11 low then high), 3-1 mode, 0 BCD (not modelled)
//
// Mode 2 (rate generator): the count runs N, N-1 ... 1 and reloads N; the
// output pulse at the end of each period raises IRQ 0. A count of 0 means
// 65536. A control word stops the counter until a new count is written; a new
// count written without a control word takes effect at the end of the period.
#pragma once
#include <cstdint>

#include "platform/machine.h"

namespace platform {

class Pit final : public PortDevice, public TimedDevice {
 public:
  explicit Pit(Machine& m);

  uint8_t In8(uint16_t port) override;
  void Out8(uint16_t port, uint8_t value) override;
  Clock NextEventTime() const override;
  void RunTo(Clock now) override;

  // The count counter 0 shows at machine time t (no side effects).
  uint32_t CountAt(Clock t) const;
  uint32_t Reload() const { return reload_; }      // period now running, 1..65536
  bool Counting() const { return counting_; }
  uint8_t Mode() const { return mode_; }
  uint64_t PeriodsEnded() const { return periodsEnded_; }

 private:
  void LoadCount(Clock t);

  Machine& m_;
  uint8_t mode_ = 3;
  uint8_t access_ = 3;         // 1 low, 2 high, 3 low then high
  bool counting_ = true;
  uint32_t reload_ = 65536;    // the BIOS's standard rate
  uint32_t pending_ = 0;       // count written during a period (mode 2), 0 = none
  Clock periodStart_ = 0;      // when the running period began
  uint16_t writeValue_ = 0;
  bool writeHigh_ = false;     // next data write is the high byte
  bool latched_ = false;
  uint16_t latch_ = 0;
  bool readHigh_ = false;      // next data read is the high byte
  uint64_t periodsEnded_ = 0;
};

}  // namespace platform

// Keyboard controller (8042) as the PC sees it, fed from host key events as
// set-1 scan codes: a make code on press, make | 80h on release, and the
// typematic repeat of the last key held (500 ms delay, then 10 per second).
//
//   port  dir  meaning
//   60h   r    output buffer: the next scan code
//   64h   r    status: bit 0 output buffer full
#pragma once
#include <cstdint>
#include <deque>

#include "platform/machine.h"

namespace platform {

class Keyboard final : public PortDevice, public TimedDevice {
 public:
  explicit Keyboard(Machine& m);
  uint8_t In8(uint16_t port) override;
  void Out8(uint16_t, uint8_t) override {}
  Clock NextEventTime() const override;
  void RunTo(Clock now) override;

  void Press(uint8_t scan);    // host key down
  void Release(uint8_t scan);  // host key up
  bool Held(uint8_t scan) const { return held_[scan & 0x7F]; }

  static constexpr uint8_t kEscape = 0x01;

 private:
  void Enqueue(uint8_t code);

  Machine& m_;
  std::deque<uint8_t> queue_;
  uint8_t last_ = 0;  // byte the output buffer shows
  bool held_[128]{};
  uint8_t repeatKey_ = 0;
  Clock repeatAt_ = 0;
};

}  // namespace platform

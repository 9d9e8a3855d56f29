/*
 * Turns key presses and releases into a queue of scan codes, which the program reads from port 60h
 * on IRQ 1. Timed events add the repeats of the last key pressed.
 */
#include "platform/keyboard/keyboard.h"

#include <limits>

#include "platform/interrupts/pic.h"

namespace platform {

namespace {
constexpr Clock kTypematicDelay = kPitHz / 2;   // 500 ms
constexpr Clock kTypematicPeriod = kPitHz / 10;  // 10 per second
}  // namespace

Keyboard::Keyboard(Machine& m) : m_(m) {
  m.MapPorts(0x60, 0x60, this);
  m.MapPorts(0x64, 0x64, this);
  m.AddTimedDevice(this);
}

void Keyboard::Enqueue(uint8_t code) {
  if (queue_.size() >= 16) return;  // the controller's buffer is full: the key is lost
  queue_.push_back(code);
  m_.RaiseIrq(1);
  m_.Reschedule();
}

void Keyboard::Press(uint8_t scan) {
  scan &= 0x7F;
  held_[scan] = true;
  Enqueue(scan);
  repeatKey_ = scan;
  repeatAt_ = m_.Now() + kTypematicDelay;
  m_.Reschedule();
}

void Keyboard::Release(uint8_t scan) {
  scan &= 0x7F;
  // A release without a press sends nothing.
  if (!held_[scan]) return;
  held_[scan] = false;
  Enqueue(static_cast<uint8_t>(scan | 0x80));
  if (repeatKey_ == scan) repeatKey_ = 0;
}

Clock Keyboard::NextEventTime() const {
  return repeatKey_ ? repeatAt_ : std::numeric_limits<Clock>::max();
}

void Keyboard::RunTo(Clock now) {
  while (repeatKey_ && repeatAt_ <= now) {
    // A repeat is queued when the program has read everything before it. The time advances
    // regardless, so a slow reader finds no backlog.
    if (queue_.empty()) Enqueue(repeatKey_);
    repeatAt_ += kTypematicPeriod;
  }
}

uint8_t Keyboard::In8(uint16_t port) {
  if (port == 0x64) return queue_.empty() ? 0x1C : 0x1D;
  if (!queue_.empty()) {
    last_ = queue_.front();
    queue_.pop_front();
    // Raises the interrupt again for the next waiting code, which would otherwise sit unread.
    if (!queue_.empty()) m_.RaiseIrq(1);
  }
  return last_;
}

}  // namespace platform

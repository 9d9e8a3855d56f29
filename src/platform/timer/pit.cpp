/*
 * Emulates the timer without ticking: the count is worked out on demand from the machine clock and
 * the start of the running period. RunTo moves that start past the periods that have ended and
 * raises IRQ 0. Port writes and counter reads call it first, so they see the state as of now.
 * Control words and count bytes meet in LoadCount, which starts a period or queues the new count.
 */
#include "platform/timer/pit.h"

#include <limits>

#include "platform/interrupts/pic.h"

namespace platform {

Pit::Pit(Machine& m) : m_(m) {
  m.MapPorts(0x40, 0x43, this);
  m.AddTimedDevice(this);
}

uint32_t Pit::CountAt(Clock t) const {
  if (!counting_ || t < periodStart_) return reload_ & 0xFFFF;
  // With a reload of 1000, 250 clocks into a period gives 750.
  const uint32_t into = static_cast<uint32_t>((t - periodStart_) % reload_);
  return (reload_ - into) & 0xFFFF;  // 65536 reads as 0
}

Clock Pit::NextEventTime() const {
  if (!counting_) return std::numeric_limits<Clock>::max();
  return periodStart_ + reload_;
}

void Pit::RunTo(Clock now) {
  if (!counting_) return;
  while (periodStart_ + reload_ <= now) {
    periodStart_ += reload_;
    ++periodsEnded_;
    if (pending_) {
      reload_ = pending_;
      pending_ = 0;
    }
    m_.pic().Raise(0);
    // Periods missed while nobody looked collapse into one request, as on the chip;
    // skip ahead without looping over them one by one.
    if (periodStart_ + reload_ <= now && !pending_) {
      // With a reload of 100, a start of 0 and now at 350, the first pass ends one period and this
      // skips two more: the start becomes 300, three periods are counted and IRQ 0 is raised once.
      const Clock missed = (now - periodStart_) / reload_;
      periodStart_ += missed * reload_;
      periodsEnded_ += missed;
    }
  }
}

void Pit::LoadCount(Clock t) {
  const uint32_t count = writeValue_ ? writeValue_ : 65536u;
  if (counting_ && mode_ == 2) {
    pending_ = count;  // the running period ends first
    return;
  }
  reload_ = count;
  pending_ = 0;
  periodStart_ = t;
  counting_ = true;
}

void Pit::Out8(uint16_t port, uint8_t value) {
  RunTo(m_.Now());
  if (port == 0x43) {
    if ((value >> 6) != 0) return;  // only counter 0 is modelled
    const uint8_t access = (value >> 4) & 3;
    if (access == 0) {  // counter latch command
      // A second latch command before the held value is read out changes nothing.
      if (!latched_) {
        latch_ = static_cast<uint16_t>(CountAt(m_.Now()));
        latched_ = true;
        readHigh_ = false;
      }
      return;
    }
    access_ = access;
    mode_ = (value >> 1) & 7;
    // Modes 6 and 7 are aliases of 2 and 3.
    if (mode_ > 5) mode_ &= 3;
    counting_ = false;  // stopped until the count is written
    writeHigh_ = false;
    readHigh_ = false;
    latched_ = false;
    pending_ = 0;
    return;
  }
  if (port != 0x40) return;
  if (access_ == 1) {
    writeValue_ = value;
    LoadCount(m_.Now());
  } else if (access_ == 2) {
    writeValue_ = static_cast<uint16_t>(value << 8);
    LoadCount(m_.Now());
  } else if (!writeHigh_) {
    writeValue_ = value;
    writeHigh_ = true;
  } else {
    writeValue_ = static_cast<uint16_t>(writeValue_ | (value << 8));
    writeHigh_ = false;
    LoadCount(m_.Now());
  }
}

uint8_t Pit::In8(uint16_t port) {
  if (port != 0x40) return 0xFF;
  RunTo(m_.Now());
  const uint16_t v = latched_ ? latch_ : static_cast<uint16_t>(CountAt(m_.Now()));
  uint8_t out;
  if (access_ == 1) {
    out = static_cast<uint8_t>(v);
    latched_ = false;
  } else if (access_ == 2) {
    out = static_cast<uint8_t>(v >> 8);
    latched_ = false;
  } else if (!readHigh_) {
    out = static_cast<uint8_t>(v);
    readHigh_ = true;
  } else {
    out = static_cast<uint8_t>(v >> 8);
    readHigh_ = false;
    // In low-then-high access the latch holds until the high byte is read, so both bytes belong to
    // one count.
    latched_ = false;
  }
  return out;
}

}  // namespace platform

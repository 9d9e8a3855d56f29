// Key changes on their way from a host's events to the virtual keyboard.
//
// The program reads the keyboard as a table of held keys, once a frame, after
// presenting it: a key pressed and released within one batch of host events
// (a short tap, or a host that was busy) would come and go unseen. So a key
// changes at most once per presented frame; a further change of it, and every
// change queued after that, waits until the program has presented a frame,
// keeping the order of the events. (Once per retrace is not enough: a frame
// can span several retraces while the music clock has not moved.)
#pragma once
#include <bitset>
#include <cstdint>
#include <deque>

#include "platform/keyboard/keyboard.h"

namespace host {

class KeyQueue {
 public:
  void Push(uint8_t scan, bool down) { queue_.push_back({static_cast<uint8_t>(scan & 0x7F), down}); }

  // Gives the keyboard the changes it may take now (at every retrace and host event batch).
  void Apply(platform::Keyboard& keyboard) {
    while (!queue_.empty()) {
      const Change c = queue_.front();
      if (changed_[c.scan]) return;
      if (c.down) keyboard.Press(c.scan);
      else keyboard.Release(c.scan);
      changed_.set(c.scan);
      queue_.pop_front();
    }
  }

  // The program has presented a frame, and looked at the keys: every key may change again.
  void FrameSeen() { changed_.reset(); }

  bool Empty() const { return queue_.empty(); }

 private:
  struct Change {
    uint8_t scan;
    bool down;
  };
  std::deque<Change> queue_;
  std::bitset<128> changed_;
};

}  // namespace host

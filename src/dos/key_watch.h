// The keyboard watch's key-state table, kept so that every key change is seen.
//
// The table means what it always meant: entry N is 1 while the key of scan
// code N is down and 0 once it is up, entry 0 the last make code. The program
// looks at it once a frame, some loops just before presenting and some just
// after, so a press and release that both fall between two looks would never
// be seen. Here a change of a key stays until two frames have been presented:
// a further change of that key waits until then (with the key's later
// changes, in their order; other keys go on meanwhile). A tap of any length
// then shows as a press for at least one whole frame, and Escape ends the
// show at the next frame at every speed.
//
// Bytes come from the IRQ 1 handler; FrameShown from the program after each
// present, with interrupts off (the handler shares the queue).
#pragma once
#include <cstdint>
#include <cstring>

namespace dos {

class KeyWatch {
 public:
  static constexpr uint32_t kQueueBytes = 64;

  void Reset() {
    std::memset(table_, 0, sizeof table_);
    std::memset(changedAt_, 0, sizeof changedAt_);
    frames_ = kFramesToKeep;  // every key may change at once
    count_ = 0;
  }

  uint8_t* Table() { return table_; }

  // The IRQ 1 handler's work: every byte the controller holds (port 64h bit 0
  // says another waits). `in` reads a port.
  template <class ReadPort>
  void Drain(ReadPort in) {
    do Byte(in(0x60)); while (in(0x64) & 1);
  }

  // A byte from port 60h: a make code (below 80h) or a break code.
  void Byte(uint8_t code) {
    if (!Waiting(KeyOf(code)) && MayApply(code)) {
      Apply(code);
      return;
    }
    if (count_ == kQueueBytes) {  // a flood of changes: the oldest goes in now rather than be lost
      Apply(queue_[0]);
      std::memmove(queue_, queue_ + 1, --count_);
    }
    queue_[count_++] = code;
  }

  // The program has presented a frame (and looks at the table around it).
  void FrameShown() {
    ++frames_;
    bool held[128] = {};  // keys with a change still waiting: their later bytes wait too
    uint32_t kept = 0;
    for (uint32_t i = 0; i < count_; ++i) {
      const uint8_t code = queue_[i];
      if (!held[KeyOf(code)] && MayApply(code)) {
        Apply(code);
      } else {
        held[KeyOf(code)] = true;
        queue_[kept++] = code;
      }
    }
    count_ = kept;
  }

 private:
  // A change stays until two presents have passed: the look of a loop that
  // tests before presenting comes after the first of them.
  static constexpr uint32_t kFramesToKeep = 2;

  static uint8_t KeyOf(uint8_t code) { return code & 0x7F; }
  static uint8_t StateOf(uint8_t code) { return code < 0x80 ? 1 : 0; }

  bool Waiting(uint8_t key) const {
    for (uint32_t i = 0; i < count_; ++i)
      if (KeyOf(queue_[i]) == key) return true;
    return false;
  }

  // A byte that leaves its key's entry as it is (a repeat, a release of a key
  // that is up) changes nothing and may always go in.
  bool MayApply(uint8_t code) const {
    const uint8_t key = KeyOf(code);
    return table_[key] == StateOf(code) || frames_ - changedAt_[key] >= kFramesToKeep;
  }

  void Apply(uint8_t code) {
    const uint8_t key = KeyOf(code);
    if (table_[key] != StateOf(code)) changedAt_[key] = frames_;
    table_[key] = StateOf(code);
    if (code < 0x80) table_[0] = code;
  }

  uint8_t table_[128];
  uint32_t changedAt_[128];  // frames_ when the key's entry last changed
  uint32_t frames_ = kFramesToKeep;
  uint8_t queue_[kQueueBytes];  // bytes waiting, oldest first
  uint32_t count_ = 0;
};

}  // namespace dos

// The PC BIOS: its data area, the timer tick handler on vector 8 (which counts
// the tick at 0040:006C), the keyboard handler on vector 9 (which fills the
// BIOS keyboard buffer), and video interrupt 10h: text mode 3, cursor, and
// teletype; VBE functions (AH = 4Fh) go to the VESA BIOS when a card offers one.
#pragma once
#include <cstdint>
#include <functional>

#include "platform/services/console.h"
#include "platform/machine.h"

namespace platform {

// BIOS data area (segment 0040h).
inline constexpr uint32_t kBdaCrtcPort = 0x463;   // word: CRT controller base port (3D4h)
inline constexpr uint32_t kBdaTimerTicks = 0x46C; // dword: timer ticks since midnight
inline constexpr uint32_t kBdaKbdHead = 0x41A, kBdaKbdTail = 0x41C, kBdaKbdBuffer = 0x41E;

class Bios {
 public:
  explicit Bios(Machine& m);

  Console& console() { return console_; }
  uint32_t TimerTicks() const;
  FarPtr TimerHandler() const { return timerHandler_; }
  // Keys waiting in the BIOS keyboard buffer (what DOS would hand to the next program).
  int KeysBuffered() const;
  void FlushKeyBuffer();
  // The VESA BIOS extension plugs in here.
  void SetVbeService(std::function<void(Regs&)> service) { vbe_ = std::move(service); }

 private:
  void Int10(Regs& r);
  void TimerTick();
  void KeyboardIrq();

  Machine& m_;
  Console console_;
  FarPtr timerHandler_;
  std::function<void(Regs&)> vbe_;
};

}  // namespace platform

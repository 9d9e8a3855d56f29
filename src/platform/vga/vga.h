// The VGA side of the video card: CRT controller, input status, retrace
// timing, 4 MB of video memory with the 64 KB window A at A0000h moved in
// banks of 64 KB, and the mode the BIOS last set (the VESA BIOS lives in
// vesa_bios.cpp).
//
// Window A is plain memory at A0000h. The card carries into video memory the
// bytes the program changed there since the last sync (at a bank switch, a
// mode set and before scan-out), so writes through the linear frame buffer
// in between are kept.
//
//   port  dir  meaning
//   3D4h  w    CRT controller index
//   3D5h  r/w  CRT controller data; register 09h = maximum scan line (bits 4-0:
//              lines per character row - 1, so 01h shows every line twice)
//   3DAh  r    input status 1: bit 3 vertical retrace, bit 0 display disabled
//
// Timing: 400-line modes (the text mode and the 200-line modes, which the card
// scans twice) refresh at 70 Hz, 480-line modes (and the 240-line ones, also
// scanned twice) at 60 Hz, 600-line modes at 60 Hz; the retrace takes 2 of the
// 449 (525, 628) lines of a frame.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/machine.h"
#include "platform/host/zeroed_memory.h"

namespace platform {

inline constexpr uint32_t kVramBytes = 4u << 20;
inline constexpr uint32_t kWindowA = 0xA0000;
inline constexpr uint32_t kWindowBytes = 0x10000;

struct DisplayMode {
  bool graphics = false;     // false: 80x25 text
  uint16_t number = 3;       // BIOS/VBE mode number as set
  uint16_t width = 720, height = 400;  // pixels (text mode: the 400-line screen)
  uint8_t bitsPerPixel = 4;
  uint8_t greenBits = 6;     // 16-bit modes: 6 for 5:6:5, 5 for 5:5:5
  bool linear = false;       // set with the LFB bit
};

class Vga final : public PortDevice, public TimedDevice {
 public:
  explicit Vga(Machine& m);
  uint8_t In8(uint16_t port) override;
  void Out8(uint16_t port, uint8_t value) override;
  Clock NextEventTime() const override { return nextVsync_; }
  void RunTo(Clock now) override;

  // --- retrace timing ---
  uint32_t RefreshHz() const { return scanLines() == 400 ? 70 : 60; }
  int ScanLines() const { return scanLines(); }  // lines the monitor shows
  bool InRetrace(Clock t) const;
  Clock NextRetraceStart(Clock t) const;  // first retrace start after t
  Clock RetraceEnd(Clock t) const;        // end of the retrace running at t
  uint64_t Frames() const { return frames_; }

  // --- CRT controller ---
  uint8_t Crtc(uint8_t index) const { return crtc_[index & 0x3F]; }
  int LineRepeat() const { return (crtc_[9] & 0x1F) + 1; }  // each memory line shown this often

  // --- video memory and the bank window ---
  uint8_t* Vram() { return vram_.data(); }
  void SetBank(uint32_t bank);           // window A shows bank * 64 KB onward
  uint32_t Bank() const { return bank_; }
  void SyncWindow();                     // carries the program's window writes into video memory

  // --- mode ---
  const DisplayMode& Mode() const { return mode_; }
  // The BIOS sets a mode: timing follows its line count; clear = wipe video memory.
  // 200- and 240-line modes are scanned twice (register 9 = 01h).
  void SetMode(const DisplayMode& mode, bool clear);

 private:
  void LoadWindow();
  int scanLines() const;
  uint64_t FrameIndex(Clock t) const;  // frames since the timing origin, at t
  Clock RetraceLength() const;
  void Retime(Clock now);

  Machine& m_;
  ZeroedMemory vram_;
  std::vector<uint8_t> windowShadow_;  // window A as last loaded from video memory
  DisplayMode mode_;
  uint8_t crtcIndex_ = 0;
  uint8_t crtc_[64]{};
  uint32_t bank_ = 0;
  // Frames are counted from timingOrigin_; frame k starts at origin + k * period.
  Clock timingOrigin_ = 0;
  Clock nextVsync_ = 0;
  uint64_t frames_ = 0;
  uint64_t framesAtOrigin_ = 0;
};

}  // namespace platform

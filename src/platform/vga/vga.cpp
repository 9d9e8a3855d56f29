/*
 * Keeps the card's retrace clock, its CRT registers and the traffic between window A in RAM and
 * video memory. Retraces are computed from an origin that a mode set restarts; RunTo steps through
 * them and calls the vsync hooks. SyncWindow finds the program's window writes by comparing with a
 * shadow taken at the last load, so SetBank and SetMode sync before they change bank_.
 */
#include "platform/vga/vga.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {
// Frame k of a timing run starts at origin + k * kPitHz / hz (exact rational steps).
Clock FrameStart(Clock origin, uint64_t k, uint32_t hz) { return origin + k * kPitHz / hz; }
}  // namespace

Vga::Vga(Machine& m) : m_(m), vram_(kVramBytes), windowShadow_(kWindowBytes, 0) {
  m.MapPorts(0x3D4, 0x3D5, this);
  m.MapPorts(0x3DA, 0x3DA, this);
  m.AddTimedDevice(this);
  crtc_[9] = 0x4F;  // text mode: 16-line characters
  Retime(0);
}

int Vga::scanLines() const {
  if (!mode_.graphics || mode_.height == 200) return 400;
  if (mode_.height == 240) return 480;
  return mode_.height;
}

void Vga::Retime(Clock now) {
  timingOrigin_ = now;
  // frames_ keeps its total across mode sets. With 500 here, the next retrace makes it 501 and
  // RunTo schedules frame 501 - 500 + 1 = 2 of the new timing.
  framesAtOrigin_ = frames_;
  nextVsync_ = FrameStart(timingOrigin_, 1, RefreshHz());
  m_.Reschedule();
}

uint64_t Vga::FrameIndex(Clock t) const {
  const uint32_t hz = RefreshHz();
  // An estimate, since FrameStart rounds down: at 10 ticks a second and 3 Hz, frame 1 starts at
  // tick 3, yet 3 * 3 / 10 gives 0. The loops correct it.
  uint64_t k = (t - timingOrigin_) * hz / kPitHz;
  while (FrameStart(timingOrigin_, k + 1, hz) <= t) ++k;
  while (k > 0 && FrameStart(timingOrigin_, k, hz) > t) --k;
  return k;
}

Clock Vga::RetraceLength() const {
  const int lines = scanLines();
  return kPitHz / RefreshHz() * 2 / (lines == 400 ? 449 : lines == 480 ? 525 : 628);
}

// A retrace begins every frame; the moment of a mode set is not one.
bool Vga::InRetrace(Clock t) const {
  const uint64_t k = FrameIndex(t);
  return k > 0 && t - FrameStart(timingOrigin_, k, RefreshHz()) < RetraceLength();
}

Clock Vga::NextRetraceStart(Clock t) const {
  return FrameStart(timingOrigin_, FrameIndex(t) + 1, RefreshHz());
}

Clock Vga::RetraceEnd(Clock t) const {
  return FrameStart(timingOrigin_, FrameIndex(t), RefreshHz()) + RetraceLength();
}

void Vga::RunTo(Clock now) {
  while (nextVsync_ <= now) {
    const Clock at = nextVsync_;
    ++frames_;
    nextVsync_ = FrameStart(timingOrigin_, frames_ - framesAtOrigin_ + 1, RefreshHz());
    for (const auto& call : m_.hooks().vsync) call(at);
  }
}

uint8_t Vga::In8(uint16_t port) {
  if (port == 0x3D5) return crtc_[crtcIndex_ & 0x3F];
  if (port == 0x3DA) return InRetrace(m_.Now()) ? 0x09 : 0x00;
  return crtcIndex_;
}

void Vga::Out8(uint16_t port, uint8_t value) {
  if (port == 0x3D4) crtcIndex_ = value;
  else if (port == 0x3D5) crtc_[crtcIndex_ & 0x3F] = value;
}

void Vga::LoadWindow() {
  std::memcpy(m_.Ram() + kWindowA, vram_.data() + bank_ * kWindowBytes, kWindowBytes);
  std::memcpy(windowShadow_.data(), m_.Ram() + kWindowA, kWindowBytes);
}

void Vga::SyncWindow() {
  const uint8_t* win = m_.Ram() + kWindowA;
  const uint8_t* shadow = windowShadow_.data();
  uint8_t* bank = vram_.data() + bank_ * kWindowBytes;
  // 8 bytes at a time; only bytes that differ from what was loaded are the program's.
  for (uint32_t i = 0; i < kWindowBytes; i += 8) {
    uint64_t w, sh;
    std::memcpy(&w, win + i, 8);
    std::memcpy(&sh, shadow + i, 8);
    if (w == sh) continue;
    for (uint32_t j = 0; j < 8; ++j)
      if (win[i + j] != shadow[i + j]) bank[i + j] = win[i + j];
  }
  // Brings linear frame buffer writes into the window and renews the shadow; against a stale
  // shadow, the next sync would write old bytes over newer ones.
  LoadWindow();
}

void Vga::SetBank(uint32_t bank) {
  SyncWindow();
  // Wraps at the 64 banks of video memory: bank 65 shows bank 1.
  bank_ = bank % (kVramBytes / kWindowBytes);
  LoadWindow();
}

void Vga::SetMode(const DisplayMode& mode, bool clear) {
  SyncWindow();
  mode_ = mode;
  if (clear) vram_.Clear();
  crtc_[9] = mode.graphics ? 0x00 : 0x4F;
  if (mode.graphics && (mode.height == 200 || mode.height == 240)) crtc_[9] = 0x01;
  bank_ = 0;
  // Must follow the wipe and the bank reset, so that window and shadow match bank 0.
  LoadWindow();
  Retime(m_.Now());
}

}  // namespace platform

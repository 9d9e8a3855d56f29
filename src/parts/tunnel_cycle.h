// The frame cycle as the tunnel parts call it.
//
// In the demo a part runs on the real cycle: WaitFrame paced by MusicClock,
// PresentFrame with the Escape test, MusicPosition, FlashFade. A test or a
// tool runs the same part on a cycle of its own, which hands out FrameSteps
// and song positions of its choosing and watches the presented frames.
#pragma once
#include <cstdint>

namespace parts {

class TunnelCycle {
 public:
  // Start of a part: the keyboard watch on, and LastClock <- MusicClock
  // unless the part counts its first step from the previous part's last frame.
  virtual void Start(bool takeClock);
  // WaitFrame with the part's divisor (MusicClock counts per step); sets and
  // returns FrameStep.
  virtual uint32_t Wait(uint32_t divisor);
  // PresentFrame, then a held Escape key ends the demo.
  virtual void Present();
  // MusicPosition: order in the high byte, row in the low byte.
  virtual uint16_t Position();
  // FlashFade: five full-screen frames.
  virtual void Flash();

 protected:
  ~TunnelCycle() = default;
};

// The demo's own cycle.
TunnelCycle& RealCycle();

// The parts on a given cycle; TitleTunnel() and the others run them on
// RealCycle(). The dissolve ends a part through framework::EndPart.
void RunTitleTunnel(TunnelCycle& cycle);
void RunWordTunnel(TunnelCycle& cycle);
void RunFlowerTunnel(TunnelCycle& cycle);
void RunStackedTunnel(TunnelCycle& cycle);
void RunTwinTunnel(TunnelCycle& cycle);

// Order and row of a MusicPosition value.
constexpr uint8_t OrderOf(uint16_t position) { return static_cast<uint8_t>(position >> 8); }
constexpr uint8_t RowOf(uint16_t position) { return static_cast<uint8_t>(position & 0xFF); }

}  // namespace parts

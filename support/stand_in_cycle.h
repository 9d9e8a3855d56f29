// A frame cycle of a test, benchmark or tool's own for the tunnel parts: it
// hands out FrameSteps and song positions from a script instead of the music
// clock, records what each presented frame shows, and stops the part when the
// script runs out (the part's RunPart returns PartExit::Left).
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "framework/part_exit.h"
#include "parts/tunnel_cycle.h"
#include "parts/tunnel_parts.h"

namespace support {

inline constexpr int kPicture = 64000;  // pixels of the 320x200 picture

// What one presented frame showed, and the state around it.
struct Shown {
  int frame = 0;                  // waits so far (1 = the part's first frame)
  std::vector<uint16_t> picture;  // rows 0..199, when the cycle keeps pictures
  uint64_t hash = 0;              // of rows 0..199
  const char* text = nullptr;     // TextString
  int32_t viewX = 0, viewY = 0, insetOffset = 0;
  uint32_t openThreshold = 0, closeThreshold = 0, closing = 0;
  uint8_t bannerFlag = 0;
  uint8_t phaseU = 0, phaseV = 0;
  parts::FlowerView flower;
};

// FNV-1a over the bytes of n pixels.
uint64_t HashPicture(const uint16_t* p, int n);

class StandInCycle final : public parts::TunnelCycle {
 public:
  std::vector<uint32_t> steps{1};  // FrameStep of each frame; the last one repeats
  std::function<uint16_t(int frame)> position = [](int) -> uint16_t { return 0; };
  int maxFrames = 2000;            // a Wait beyond this stops the part
  std::function<bool()> keepGoing; // when set, a Wait that it refuses stops the part
  bool record = true;              // keep a Shown of every Present
  bool keepPictures = false;       // with the whole picture in it
  std::function<void()> onPresent; // called at every Present, after the record

  int frames = 0;  // Waits so far
  int startCalls = 0;
  bool tookClock = false;
  std::vector<Shown> shown;  // every Present, when recording
  std::vector<int> flashes;  // frame of each Flash

  void Start(bool takeClock) override;
  uint32_t Wait(uint32_t divisor) override;
  void Present() override;
  uint16_t Position() override;
  void Flash() override;
};

// Runs a tunnel part on the cycle inside its own RunPart.
framework::PartExit RunOnCycle(void (*part)(parts::TunnelCycle&), StandInCycle& cycle);

}  // namespace support

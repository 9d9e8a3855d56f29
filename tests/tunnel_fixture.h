// Running a tunnel part frame by frame: a cycle that hands out FrameSteps and
// song positions from a script and records what each presented frame shows,
// over a whole WorkArena with noisy textures and the real maps.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "framework/frame.h"
#include "parts/tunnel_cycle.h"
#include "parts/tunnel_parts.h"
#include "precalc/layers.h"
#include "precalc/polar_maps.h"
#include "precalc/text.h"
#include "precalc_fixture.h"
#include "video/transitions.h"

namespace tunnel_test {

inline constexpr int kPicture = 64000;  // pixels of the 320x200 picture

// What one presented frame showed, and the state around it.
struct Shown {
  int frame = 0;  // waits so far (1 = the part's first frame)
  std::vector<uint16_t> picture;  // rows 0..199, when the cycle keeps pictures
  uint64_t hash = 0;              // of rows 0..199
  const char* text = nullptr;     // TextString
  int32_t viewX = 0, viewY = 0, insetOffset = 0;
  uint32_t openThreshold = 0, closeThreshold = 0, closing = 0;
  uint8_t bannerFlag = 0;
  uint8_t phaseU = 0, phaseV = 0;
  parts::FlowerView flower;
};

inline uint64_t HashPicture(const uint16_t* p, int n) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a over the bytes
  const auto* b = reinterpret_cast<const uint8_t*>(p);
  for (int i = 0; i < 2 * n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  return h;
}

class ScriptedCycle : public parts::TunnelCycle {
 public:
  std::vector<uint32_t> steps{1};                         // FrameStep of each frame; the last one repeats
  std::function<uint16_t(int frame)> position = [](int) -> uint16_t { return 0; };
  int maxFrames = 2000;                                   // a Wait beyond this ends the script
  bool keepPictures = false;

  int frames = 0;                 // Waits so far
  int startCalls = 0;
  bool tookClock = false;
  std::vector<Shown> shown;       // every Present
  std::vector<int> flashes;       // frame of each Flash

  void Start(bool takeClock) override {
    ++startCalls;
    tookClock = takeClock;
  }
  uint32_t Wait(uint32_t) override {
    if (frames >= maxFrames) framework::LeavePart(framework::PartExit::Left);  // the script has run out
    const uint32_t s = steps[static_cast<size_t>(frames) < steps.size() ? frames : steps.size() - 1];
    ++frames;
    framework::FrameStep = s;
    return s;
  }
  void Present() override {
    Shown s;
    s.frame = frames;
    const uint16_t* fb = framework::gArena.FrameBuffer;
    if (keepPictures) s.picture.assign(fb, fb + kPicture);
    s.hash = HashPicture(fb, kPicture);
    s.text = precalc::TextString;
    s.viewX = precalc::ViewX;
    s.viewY = precalc::ViewY;
    s.insetOffset = precalc::InsetOffset;
    s.openThreshold = video::OpenThreshold;
    s.closeThreshold = video::CloseThreshold;
    s.closing = video::DissolveClosing;
    s.bannerFlag = parts::BannerFlag;
    s.phaseU = precalc::PhaseU;
    s.phaseV = precalc::PhaseV;
    s.flower = parts::gFlowerView;
    shown.push_back(std::move(s));
  }
  uint16_t Position() override { return position(frames); }
  void Flash() override { flashes.push_back(frames); }
};

// How a scripted run ended.
enum class Ending { Returned, PartEnded, ScriptEnded };

inline Ending Run(void (*part)(parts::TunnelCycle&), ScriptedCycle& cycle) {
  struct Call {
    void (*part)(parts::TunnelCycle&);
    ScriptedCycle& cycle;
  } call{part, cycle};
  const auto run = [](void* c) { static_cast<Call*>(c)->part(static_cast<Call*>(c)->cycle); };
  switch (framework::RunPart(run, &call)) {
    case framework::PartExit::Ended: return Ending::PartEnded;
    case framework::PartExit::Left: return Ending::ScriptEnded;
    default: return Ending::Returned;
  }
}

inline uint16_t Position(uint8_t order, uint8_t row = 0) { return static_cast<uint16_t>(order << 8 | row); }

// The arena with the real maps and sine table, noisy textures, sprites and
// dissolve map; every shared global the parts touch goes back afterwards.
class TunnelTest : public precalc_test::ArenaTest {
 protected:
  void SetUp() override {
    ArenaTest::SetUp();
    precalc::BuildSine();
    precalc::BuildSmallMaps();
    precalc::BuildLargeMaps();
    auto& a = arena();
    for (uint16_t* t : {a.MarbleTexture, a.NebulaTexture, a.SoftMarbleTexture, a.MixTexture, a.TealMarbleTexture,
                        a.TealMixTexture})
      Noise(t, 65536, static_cast<uint32_t>(t - a.MarbleTexture));
    Noise(a.BannerSprite, 320 * 64, 7);
    Noise(a.EmblemSprite, 96 * 96, 8);
    for (int p = 0; p < 76800; ++p) a.DissolveMap[p] = static_cast<uint8_t>((p * 2654435761u) >> 24) % 167;
    saved_ = Globals::Take();
    precalc::PhaseU = precalc::PhaseV = 0;
    video::DissolveReset();
    video::OpenPixelCount = video::ClosePixelCount = 76800;
    parts::BannerFlag = 1;
    parts::gFlowerView = {};
  }
  void TearDown() override {
    saved_.Put();
    ArenaTest::TearDown();
  }

  uint16_t Pixel(const Shown& s, int c, int r) { return s.picture[320 * r + c]; }
  uint16_t Pixel(int c, int r) { return arena().FrameBuffer[320 * r + c]; }

 private:
  struct Globals {
    uint8_t phaseU, phaseV, partIndex, bannerFlag;
    int32_t viewX, viewY, insetOffset, textX, textY;
    const char* text;
    uint32_t open, close, openCount, closeCount, closing, frameStep, lastClock;
    parts::FlowerView flower;
    static Globals Take() {
      return {precalc::PhaseU,      precalc::PhaseV,       framework::PartIndex,   parts::BannerFlag,
              precalc::ViewX,       precalc::ViewY,        precalc::InsetOffset,   precalc::TextX,
              precalc::TextY,       precalc::TextString,   video::OpenThreshold,   video::CloseThreshold,
              video::OpenPixelCount, video::ClosePixelCount, video::DissolveClosing, framework::FrameStep,
              framework::LastClock, parts::gFlowerView};
    }
    void Put() const {
      precalc::PhaseU = phaseU;
      precalc::PhaseV = phaseV;
      framework::PartIndex = partIndex;
      parts::BannerFlag = bannerFlag;
      precalc::ViewX = viewX;
      precalc::ViewY = viewY;
      precalc::InsetOffset = insetOffset;
      precalc::TextX = textX;
      precalc::TextY = textY;
      precalc::TextString = text;
      video::OpenThreshold = open;
      video::CloseThreshold = close;
      video::OpenPixelCount = openCount;
      video::ClosePixelCount = closeCount;
      video::DissolveClosing = closing;
      framework::FrameStep = frameStep;
      framework::LastClock = lastClock;
      parts::gFlowerView = flower;
    }
  };
  Globals saved_{};
};

}  // namespace tunnel_test

// The 3D scenes run whole on a virtual PC with the music clock going: a small
// silent module plays (no card), every presented frame is recorded, and a
// test can charge extra time at a chosen frame to make the next frame step
// larger. Each retrace is far shorter than a step, so frames are otherwise
// one step each.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "engine3d/scene.h"
#include "engine3d_arena.h"
#include "framework/frame.h"
#include "music/music.h"
#include "parts/depth_glow.h"
#include "parts/greetings.h"
#include "parts/torus_flight.h"
#include "platform/services/extender.h"
#include "platform/machine.h"
#include "precalc/layers.h"
#include "precalc/text.h"
#include "engine3d/torus.h"
#include "support/mxm_builder.h"
#include "video/present.h"
#include "video/transitions.h"

namespace engine3d_test {

// The state of the scene at one presented frame.
struct Shown {
  uint32_t path;
  uint32_t open, close;  // OpenThreshold, CloseThreshold
  uint8_t glowOpen;
  uint32_t greet;
  uint8_t phaseU, phaseV;
  const char* text;
  int white;        // pixels at 0xffff
};

class SceneRun : public ArenaTest {
 protected:
  static constexpr uint32_t kWorkArea = 0x200000;  // linear, the player's
  static constexpr uint32_t kModuleAt = 0x300000;
  static constexpr platform::Clock kStep = parts::kTorusDivisor;

  void SetUp() override {
    ArenaTest::SetUp();
    mxmtest::Module m;
    m.patterns.push_back(mxmtest::Pattern(64));
    m.orders = {0};
    const std::vector<uint8_t> file = m.Build();
    std::memcpy(machine_.Ptr(kModuleAt), file.data(), file.size());
    ASSERT_EQ(music::LoadModule(kWorkArea, 65536, kModuleAt, 0), 1u);
    music::StartMusic(0);

    engine3d::BuildTorus(1900, 2601);
    engine3d::BuildCameraPath();
    parts::BuildRadialTable();
    parts::BuildGlowRamp();
    parts::BuildFadeTable();
    for (int i = 0; i < 65536; ++i) arena().SoftMarbleTexture[i] = 0x7bef;
    for (int p = 0; p < 76800; ++p) arena().DissolveMap[p] = static_cast<uint8_t>(p % 167);
    engine3d::SceneTexture = arena().SoftMarbleTexture;
    video::OpenPixelCount = 64000;
    video::OpenThreshold = video::CloseThreshold = 0;
    parts::GreetClock = 0;
    parts::GlowOpenThreshold = 0;

    savedPresent_ = video::PresentFrame;
    // The key-state table of this test's machine: a pointer left by an earlier
    // test would point into a machine that no longer exists.
    framework::KeyStates = machine_.Ptr(platform::kKeyStateTable);
    current_ = this;
    video::PresentFrame = [] { current_->Record(); };
  }
  void TearDown() override {
    music::StopMusic();
    video::PresentFrame = savedPresent_;
    framework::KeyStates = nullptr;
    current_ = nullptr;
  }

  // Charges `steps` steps of time once the frame for which `when` holds is shown.
  void SlowFrameWhen(std::function<bool(const Shown&)> when, platform::Clock steps) {
    slowWhen_ = std::move(when);
    slowSteps_ = steps;
  }
  // Holds Escape from the frame for which `when` holds.
  void EscapeWhen(std::function<bool(const Shown&)> when) { escapeWhen_ = std::move(when); }

  std::vector<Shown> shown;

 private:
  int White() const {
    int n = 0;
    for (int p = 0; p < 76800; ++p) n += arena().FrameBuffer[p] == 0xffff;
    return n;
  }
  void Record() {
    const Shown s{engine3d::PathCursor, video::OpenThreshold, video::CloseThreshold, parts::GlowOpenThreshold,
                  parts::GreetClock, precalc::PhaseU, precalc::PhaseV, precalc::TextString,
                  White()};
    shown.push_back(s);
    if (slowWhen_ && slowWhen_(s)) {
      slowWhen_ = nullptr;
      machine_.Spend(slowSteps_ * kStep);
    }
    if (escapeWhen_ && escapeWhen_(s) && framework::KeyStates) framework::KeyStates[1] = 1;
  }

  platform::Machine machine_;
  platform::ScopedMachine scope_{machine_};
  void (*savedPresent_)() = nullptr;
  std::function<bool(const Shown&)> slowWhen_, escapeWhen_;
  platform::Clock slowSteps_ = 0;
  static inline SceneRun* current_ = nullptr;
};

}  // namespace engine3d_test

#include "parts/torus_flight.h"

#include "engine3d/fixed.h"
#include "engine3d/rasteriser.h"
#include "engine3d/scene.h"
#include "framework/frame.h"
#include "framework/work_arena.h"
#include "music/music.h"
#include "parts/parts.h"
#include "precalc/layers.h"
#include "video/present.h"
#include "video/transitions.h"

namespace parts {

namespace {

constexpr int32_t kInsetAt = 57800;  // the inset's corner at column 100, row 90
constexpr uint32_t kThresholdStep = 5;

// The 3D picture with the disc layer and the inset over it.
void DrawFlightFrame() {
  engine3d::ClearZBuffer();
  engine3d::ClearFrame();
  engine3d::RenderScene();
  precalc::AddDiscLayer();
  precalc::DrawInset();
}

// The camera moves n steps; the layer's phases too while `phases`.
void Advance(uint32_t n, bool phases) {
  engine3d::PathCursor += n;
  engine3d::DepthOffset =
      engine3d::WrapSub(engine3d::DepthOffset, engine3d::WrapMul(kDepthOffsetStep, static_cast<int32_t>(n)));
  if (!phases) return;
  precalc::PhaseU = static_cast<uint8_t>(precalc::PhaseU + n);
  precalc::PhaseV = static_cast<uint8_t>(precalc::PhaseV + 2 * n);
}

}  // namespace

void TorusFlight() {
  framework::KeyboardWatchOn();
  precalc::InsetOffset = kInsetAt;
  engine3d::DepthOffset = kStartDepthOffset;
  engine3d::PathCursor = 0;
  engine3d::SceneTexture = framework::gArena.SoftMarbleTexture;
  video::OpenThreshold = 0;  // OpenPixelCount stays as the tunnels left it
  framework::LastClock = music::MusicClock();

  // Opening: the frame that completes it is not shown.
  for (;;) {
    DrawFlightFrame();
    video::DissolveIn();
    const uint32_t n = framework::WaitFrame(kTorusDivisor);
    Advance(n, true);
    video::OpenThreshold += kThresholdStep * n;
    if (video::OpenThreshold >= video::kDissolveDone) break;
    video::PresentFrame();
    framework::TestEscape();
  }

  // Main: until the camera reaches its record; Escape is tested before presenting.
  for (;;) {
    DrawFlightFrame();
    const uint32_t n = framework::WaitFrame(kTorusDivisor);
    Advance(n, true);
    if (engine3d::PathCursor >= kFlightMainEnd) break;
    framework::TestEscape();
    video::PresentFrame();
  }

  // Closing over all 240 rows; the layer's phases stand still.
  video::CloseThreshold = 0;
  video::ClosePixelCount = 76800;
  for (;;) {
    DrawFlightFrame();
    video::DissolveOut();
    const uint32_t n = framework::WaitFrame(kTorusDivisor);
    Advance(n, false);
    video::CloseThreshold += kThresholdStep * n;
    if (video::CloseThreshold >= video::kDissolveDone) return;
    framework::TestEscape();
    video::PresentFrame();
  }
}

}  // namespace parts

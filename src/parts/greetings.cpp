#include "parts/greetings.h"

#include "data/greeting_table.h"
#include "engine3d/fixed.h"
#include "engine3d/rasteriser.h"
#include "engine3d/scene.h"
#include "framework/frame.h"
#include "music/music.h"
#include "parts/depth_glow.h"
#include "parts/parts.h"
#include "parts/torus_flight.h"
#include "precalc/text.h"
#include "video/present.h"
#include "video/transitions.h"

namespace parts {

namespace {

constexpr uint32_t kThresholdStep = 5;
constexpr uint32_t kLastPathRecord = engine3d::kCameraRecords;  // the list ends here at the latest

void DrawGlowFrame(void (*glow)()) {
  engine3d::ClearZBuffer();
  engine3d::ClearFrame();
  engine3d::RenderScene();
  glow();
}

void MoveCamera(uint32_t n) {
  engine3d::PathCursor += n;
  engine3d::DepthOffset =
      engine3d::WrapSub(engine3d::DepthOffset, engine3d::WrapMul(kDepthOffsetStep, static_cast<int32_t>(n)));
}

// The row's text; a row past the last reads as the table's end byte.
const char* Row(uint32_t row) {
  if (row >= static_cast<uint32_t>(data::kGreetingRows)) return &data::GreetingTable[data::kGreetingTableBytes - 1];
  return &data::GreetingTable[row * data::kGreetingRowBytes];
}

}  // namespace

void Greetings() {
  precalc::TextX = 50;
  precalc::TextY = 50;
  engine3d::DepthOffset = kStartDepthOffset;
  engine3d::PathCursor = 0;
  framework::LastClock = music::MusicClock();
  GreetClock = 0;
  GlowOpenThreshold = 0;

  // Opening through the glow pass itself. The 8-bit threshold either lands on
  // 255 or wraps past it; a wrap ends the opening before the camera moves.
  for (;;) {
    DrawGlowFrame(DepthGlowOpening);
    const uint32_t n = framework::WaitFrame(kTorusDivisor);
    const uint8_t before = GlowOpenThreshold;
    GlowOpenThreshold = static_cast<uint8_t>(before + kThresholdStep * n);
    if (GlowOpenThreshold < before) break;
    MoveCamera(n);
    if (GlowOpenThreshold == 255) break;
    video::PresentFrame();
    framework::TestEscape();
  }

  // The list: eight steps per row, until the end of the table (or of the path).
  for (;;) {
    const uint32_t row = GreetClock >> 3;
    precalc::TextString = Row(row);
    DrawGlowFrame(DepthGlow);
    const uint32_t n = framework::WaitFrame(kTorusDivisor);
    GreetClock += n;
    MoveCamera(n);
    if (engine3d::PathCursor >= kLastPathRecord || row >= static_cast<uint32_t>(data::kGreetingRows)) break;
    precalc::DrawText();  // after the glow: pure white
    framework::TestEscape();
    video::PresentFrame();
  }

  video::CloseThreshold = 0;
  video::ClosePixelCount = 76800;
  for (;;) {
    DrawGlowFrame(DepthGlow);
    video::DissolveOut();
    const uint32_t n = framework::WaitFrame(kTorusDivisor);
    video::CloseThreshold += kThresholdStep * n;
    MoveCamera(n);
    if (video::CloseThreshold >= video::kDissolveDone) return;
    video::PresentFrame();
    framework::TestEscape();
  }
}

}  // namespace parts

/*
 * Drives a tunnel part from a script. RunOnCycle enters the part through framework::RunPart, the
 * part's Wait calls hand it the scripted steps, and Present copies the picture and the globals
 * around it into shown. Wait alone advances frames, so records, flashes and scripted positions
 * share one frame number. The run ends from inside Wait, through LeavePart.
 */
#include "support/stand_in_cycle.h"

#include "framework/frame.h"
#include "framework/work_arena.h"
#include "precalc/layers.h"
#include "precalc/text.h"
#include "video/transitions.h"

namespace support {

uint64_t HashPicture(const uint16_t* p, int n) {
  uint64_t h = 1469598103934665603ull;
  const auto* b = reinterpret_cast<const uint8_t*>(p);
  for (int i = 0; i < 2 * n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  return h;
}

void StandInCycle::Start(bool takeClock) {
  ++startCalls;
  tookClock = takeClock;
}

// Leaving the part from here skips only frames that own nothing: this one and
// the part's own.
uint32_t StandInCycle::Wait(uint32_t) {
  // Checked before counting: with maxFrames 3, three Waits return and the fourth leaves with
  // frames still 3.
  if (frames >= maxFrames || (keepGoing && !keepGoing())) framework::LeavePart(framework::PartExit::Left);
  // With steps {1, 2}, frames 0, 1 and 2 give 1, 2 and 2. steps must not be empty.
  const uint32_t s = steps[static_cast<size_t>(frames) < steps.size() ? frames : steps.size() - 1];
  ++frames;
  framework::FrameStep = s;
  return s;
}

void StandInCycle::Present() {
  if (record) {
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
  if (onPresent) onPresent();
}

uint16_t StandInCycle::Position() { return position(frames); }

void StandInCycle::Flash() { flashes.push_back(frames); }

framework::PartExit RunOnCycle(void (*part)(parts::TunnelCycle&), StandInCycle& cycle) {
  struct Call {
    void (*part)(parts::TunnelCycle&);
    StandInCycle& cycle;
  } call{part, cycle};
  return framework::RunPart([](void* c) { static_cast<Call*>(c)->part(static_cast<Call*>(c)->cycle); }, &call);
}

}  // namespace support

/*
 * Passes each call of a tunnel part's frame cycle straight on to the framework, music and video
 * routines. The one object behind RealCycle holds no state of its own, so parts can run on it in
 * turn.
 */
#include "parts/tunnel_cycle.h"

#include "framework/frame.h"
#include "music/music.h"
#include "video/present.h"
#include "video/transitions.h"

namespace parts {

void TunnelCycle::Start(bool takeClock) {
  framework::KeyboardWatchOn();
  if (takeClock) framework::LastClock = music::MusicClock();
}

uint32_t TunnelCycle::Wait(uint32_t divisor) { return framework::WaitFrame(divisor); }

void TunnelCycle::Present() {
  video::PresentFrame();
  framework::TestEscape();
}

uint16_t TunnelCycle::Position() { return music::MusicPosition(); }

void TunnelCycle::Flash() { video::FlashFade(); }

namespace {
class DemoCycle final : public TunnelCycle {};
DemoCycle gDemoCycle;
}  // namespace

TunnelCycle& RealCycle() { return gDemoCycle; }

}  // namespace parts

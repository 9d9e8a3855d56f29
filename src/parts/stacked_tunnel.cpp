// PartIndex 9 and 13: the stacked tunnel. Three layers at three viewpoints: a
// warped marble tunnel on the sway, a nebula tunnel added at a viewpoint
// moving against it at half the amplitude, and a warped mix tunnel averaged
// in at a viewpoint moving against that one. Only PartIndex tells the two
// runs apart.
#include "framework/frame.h"
#include "framework/work_arena.h"
#include "parts/parts.h"
#include "parts/tunnel_cycle.h"
#include "parts/tunnel_parts.h"
#include "precalc/layers.h"
#include "video/transitions.h"

namespace parts {
namespace {

// The viewpoint moving against the one before, at half its amplitude.
void Counterpoint() {
  precalc::ViewX = 100 - FloorHalf(precalc::ViewX);
  precalc::ViewY = 100 - FloorHalf(precalc::ViewY);
}

}  // namespace

void RunStackedTunnel(TunnelCycle& cycle) {
  const framework::WorkArena& arena = framework::gArena;
  cycle.Start(true);
  video::DissolveReset();
  video::OpenPixelCount = 64000;
  video::ClosePixelCount = 64000;
  uint32_t t = 0;

  for (;;) {
    precalc::ViewX = SwaySin(t, 23.0) + 85;
    precalc::ViewY = SwayCos(t, 13.0) + 85;
    const precalc::View first = precalc::CurrentView();
    Counterpoint();
    const precalc::View second = precalc::CurrentView();
    Counterpoint();
    // The marble drawn, the nebula added, the mix averaged in: one pass.
    precalc::DrawTunnelStack(arena.MarbleTexture, first, arena.NebulaTexture, second, arena.MixTexture,
                             precalc::CurrentView());
    video::DissolveApply();
    const uint32_t steps = cycle.Wait(kStackedDivisor);
    AdvancePhases(steps);
    t += steps;
    video::DissolveAdvance();
    cycle.Present();
    if (OrderOf(cycle.Position()) >= framework::PartIndex) video::DissolveClosing = 1;
  }
}

void StackedTunnel() { RunStackedTunnel(RealCycle()); }

}  // namespace parts

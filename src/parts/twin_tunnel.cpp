// PartIndex 11 and 20: the twin tunnel. A warped teal marble tunnel and a nebula
// tunnel added on top, each swaying on its own path. Near the end of the song
// (order 40 on) the part waits for row 30 before it closes.
#include "framework/frame.h"
#include "framework/work_arena.h"
#include "parts/parts.h"
#include "parts/tunnel_cycle.h"
#include "parts/tunnel_parts.h"
#include "precalc/layers.h"
#include "video/transitions.h"

namespace parts {

void RunTwinTunnel(TunnelCycle& cycle) {
  const framework::WorkArena& arena = framework::gArena;
  cycle.Start(true);
  video::DissolveReset();
  video::OpenPixelCount = 64000;
  video::ClosePixelCount = 64000;
  uint32_t t1 = 0;
  uint32_t t2 = 100;

  for (;;) {
    precalc::ViewX = SwaySin(t1, 23.0) + 85;
    precalc::ViewY = SwayCos(t1, 13.0) + 85;
    const precalc::View first = precalc::CurrentView();
    precalc::ViewX = SwaySin(t2, 26.0) + 85;
    precalc::ViewY = SwayCos(t2, 16.0) + 85;
    // The teal marble drawn and the nebula added in one pass.
    precalc::DrawTunnelStack(arena.TealMarbleTexture, first, arena.NebulaTexture, precalc::CurrentView());
    video::DissolveApply();
    const uint32_t steps = cycle.Wait(kTwinDivisor);
    AdvancePhases(steps);
    t1 += steps;
    t2 += steps;
    video::DissolveAdvance();
    cycle.Present();
    // Once set, the closing stays set whatever later positions say.
    if (TwinCloses(cycle.Position(), framework::PartIndex)) video::DissolveClosing = 1;
  }
}

void TwinTunnel() { RunTwinTunnel(RealCycle()); }

}  // namespace parts

// PartIndex 7: the word tunnel. A sine-warped tunnel swaying on a Lissajous path,
// a half-size negative inset moving against the sway, and a white word that
// changes every 11 frames; a flash after the whole list.
#include <cstring>

#include "data/word_list.h"
#include "framework/frame.h"
#include "framework/work_arena.h"
#include "parts/parts.h"
#include "parts/tunnel_cycle.h"
#include "parts/tunnel_parts.h"
#include "precalc/layers.h"
#include "precalc/text.h"
#include "video/transitions.h"

namespace parts {

void RunWordTunnel(TunnelCycle& cycle) {
  const uint16_t* texture = framework::gArena.MixTexture;
  cycle.Start(true);
  int wordFrames = 0;  // frames shown with the current word, 0..10
  int word = 0;        // entry of WordList under the cursor
  precalc::TextX = kWordX;
  precalc::TextY = kWordY;
  video::DissolveReset();
  video::OpenPixelCount = 64000;  // the dissolves cover the 320x200 picture only
  video::ClosePixelCount = 64000;
  uint32_t t = 0;

  for (;;) {
    precalc::ViewX = SwaySin(t, 23.0) + 85;
    precalc::ViewY = SwayCos(t, 13.0) + 85;
    // The inset moves against the sway; its corner replaces the view origin.
    const int32_t insetX = 140 - FloorHalf(precalc::ViewX), insetY = 120 - FloorHalf(precalc::ViewY);
    const int32_t insetOffset = 640 * insetY + 2 * insetX;
    // The same layer twice (each field's lowest bit cleared), where the inset does not cover it.
    precalc::DrawSelfMixedWarpedTunnel(texture, insetOffset);
    precalc::ViewX = insetX;
    precalc::ViewY = insetY;
    precalc::InsetOffset = insetOffset;
    precalc::DrawInset();
    video::DissolveApply();
    const uint32_t steps = cycle.Wait(kWordDivisor);
    AdvancePhases(steps);
    t += steps;
    video::DissolveAdvance();  // a finished closing ends the part here
    // The word goes on after the dissolve, so it stays whole while the picture opens and closes.
    precalc::TextString = data::WordList[word];
    precalc::DrawText();
    cycle.Present();
    const uint8_t order = OrderOf(cycle.Position());

    if (++wordFrames == kWordFrames) {
      wordFrames = 0;
      ++word;
      if (std::memcmp(data::WordList[word], data::kWordListEnd, data::kWordBytes) == 0) {
        cycle.Flash();
        wordFrames = 0;
        word = 0;
      }
    }
    if (order >= framework::PartIndex) video::DissolveClosing = 1;
  }
}

void WordTunnel() { RunWordTunnel(RealCycle()); }

}  // namespace parts

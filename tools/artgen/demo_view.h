// The artwork as the program sees it: artgen builds, on a WorkArena of its
// own, the six textures, the two sprites, the polar maps and the relief
// picture with the program's own routines, and draws frames with them.
#pragma once
#include <cstdint>
#include <vector>

#include "artwork.h"

namespace artgen {

// Builds everything into a fresh WorkArena (framework::gArena points at it
// afterwards) from the pictures and font of `art`, as the start-up does.
void BuildDemoArena(const Artwork& art);

// A copy of `count` pixels from the start of a 16-bit picture of the arena.
std::vector<uint16_t> Grab(const uint16_t* pixels, int count);

// The 320x200 title frame at the phases given: the banner over the tunnel
// (stage 0), or the emblem with the inverted title (stage 1).
std::vector<uint16_t> TitleFrame(const Artwork& art, int phaseU, int phaseV, int stage);
// A sine-warped tunnel of one texture, looking straight down it.
std::vector<uint16_t> TunnelFrame(const uint16_t* texture, int phaseU, int phaseV);
// The stacked tunnel's three layers (marble warped, nebula added, mix averaged).
std::vector<uint16_t> StackedFrame(int phaseU, int phaseV);
// The twin tunnel: teal marble warped, nebula added on top.
std::vector<uint16_t> TwinFrame(int phaseU, int phaseV);

}  // namespace artgen

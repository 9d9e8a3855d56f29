// The artwork as the program sees it: the six textures and two sprites built
// the program's way, and frames of the effects that show them.
#pragma once
#include <cstdint>
#include <vector>

#include "artwork.h"

namespace artgen {

struct DemoView {
  // 65536 RGB565 texels each.
  std::vector<uint16_t> marble, nebula, softMarble, mix, tealMarble, tealMix;
  std::vector<uint16_t> banner, emblem;  // 320x64 and 96x96 RGB565
};
DemoView BuildDemoView(const Artwork& art);

// A 320x200 frame of the title tunnel at the phases given, with the banner
// (stage 0) or the emblem and the inverted title (stage 1) over it.
std::vector<uint16_t> TitleFrame(const DemoView& view, const std::vector<uint8_t>& font, int phaseU, int phaseV,
                                 int stage);
// A 320x200 frame of a sine-warped tunnel of one texture, looking straight down it.
std::vector<uint16_t> TunnelFrame(const std::vector<uint16_t>& texture, int phaseU, int phaseV);

}  // namespace artgen

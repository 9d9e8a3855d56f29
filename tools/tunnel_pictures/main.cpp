// tunnel_pictures DIR: runs the tunnel parts after the real precalculation, at
// one step per frame, and writes one presented frame of each as a PNG
// (320x200, the part of the picture the 320x200 mode shows):
//   title_tunnel_banner.png  part 6 before order 3: the banner
//   title_tunnel_emblem.png  part 6 at order 3: the emblem and the inverted title
//   word_tunnel.png          part 7: the swaying tunnel, the inset and a word
//   flower_tunnel.png        part 8: the four-lobed tunnel under the marble layer
//   stacked_tunnel.png       part 9: the three stacked layers
//   twin_tunnel.png          part 11: the teal tunnel and the nebula tunnel

#include <cstdio>
#include <string>
#include <vector>

#include "demo/demo_main.h"
#include "framework/frame.h"
#include "framework/work_arena.h"
#include "support/arena.h"
#include "support/stand_in_cycle.h"
#include "host/png_writer.h"
#include "parts/dissolve_map.h"
#include "parts/flower_table.h"
#include "parts/tunnel_cycle.h"
#include "parts/tunnel_parts.h"
#include "precalc/layers.h"

namespace {

bool WritePng(const std::string& path, const uint16_t* pixels, int width, int height) {
  std::string error;
  const bool ok = host::WriteRgb565Png(path, pixels, width, height, 320, error);
  if (!ok) std::fprintf(stderr, "%s\n", error.c_str());
  return ok;
}

bool Picture(const std::string& path, void (*part)(parts::TunnelCycle&), uint8_t partIndex, uint8_t order,
             int keep) {
  framework::PartIndex = partIndex;
  // One step per frame at a fixed song order; the picture presented at frame
  // `keep` is kept and the part stops there.
  support::StandInCycle cycle;
  cycle.record = false;
  cycle.maxFrames = keep;
  cycle.position = [order](int) { return static_cast<uint16_t>(order << 8); };
  std::vector<uint16_t> kept;
  cycle.onPresent = [&] {
    if (cycle.frames == keep) kept.assign(framework::gArena.FrameBuffer, framework::gArena.FrameBuffer + 64000);
  };
  support::RunOnCycle(part, cycle);
  if (kept.empty() || !WritePng(path, kept.data(), 320, 200)) {
    std::fprintf(stderr, "tunnel_pictures: could not write %s\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tunnel_pictures DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  support::ArenaBlock block;
  block.Use();
  support::PrecalcForTunnels();

  bool ok = true;
  ok &= Picture(dir + "/title_tunnel_banner.png", parts::RunTitleTunnel, 6, 0, 40);
  parts::BannerFlag = 0;
  ok &= Picture(dir + "/title_tunnel_emblem.png", parts::RunTitleTunnel, 6, 3, 90);
  ok &= Picture(dir + "/word_tunnel.png", parts::RunWordTunnel, 7, 0, 60);
  ok &= Picture(dir + "/flower_tunnel.png", parts::RunFlowerTunnel, 8, 0, 80);
  ok &= Picture(dir + "/stacked_tunnel.png", parts::RunStackedTunnel, 9, 0, 70);
  ok &= Picture(dir + "/twin_tunnel.png", parts::RunTwinTunnel, 11, 0, 70);
  return ok ? 0 : 1;
}

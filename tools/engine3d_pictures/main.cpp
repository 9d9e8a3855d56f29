// engine3d_pictures DIR: renders the 3D scenes on a virtual PC after the real
// precalculation and writes one presented frame of each as a PNG:
//   torus_pinched.png    part 10 (the pinched ball), 320x200
//   torus_ring_inside.png  part 15 (the ring from inside), 320x200
//   greetings.png        part 19 (a list row over the glow), 320x240
// and beside each the bare 3D picture of the same camera record (*_bare.png,
// all 240 rows): the scene pipeline alone, without layers, glow or text.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine3d/rasteriser.h"
#include "engine3d/scene.h"
#include "demo/demo_main.h"
#include "framework/work_arena.h"
#include "support/arena.h"
#include "music/music.h"
#include "host/png_writer.h"
#include "parts/greetings.h"
#include "parts/torus_flight.h"
#include "platform/machine.h"
#include "engine3d/torus.h"
#include "support/mxm_builder.h"
#include "video/present.h"

namespace {

bool WritePng(const std::string& path, const uint16_t* pixels, int width, int height) {
  std::string error;
  const bool ok = host::WriteRgb565Png(path, pixels, width, height, 320, error);
  if (!ok) std::fprintf(stderr, "%s\n", error.c_str());
  return ok;
}

// The frame to keep: the first presented one on which `when` holds.
bool (*gWhen)() = nullptr;
std::vector<uint16_t> gKept;
uint32_t gKeptRecord = 0;

void Present() {
  if (gWhen && gKept.empty() && gWhen()) {
    gKept.assign(framework::gArena.FrameBuffer, framework::gArena.FrameBuffer + 320 * 240);
    gKeptRecord = engine3d::PathCursor;
  }
}

bool Capture(void (*scene)(), bool (*when)(), const std::string& path, int height) {
  gKept.clear();
  gWhen = when;
  scene();
  gWhen = nullptr;
  if (gKept.empty()) {
    std::fprintf(stderr, "%s: no frame matched\n", path.c_str());
    return false;
  }
  bool ok = WritePng(path, gKept.data(), 320, height);
  std::printf("%s %s\n", ok ? "wrote" : "could not write", path.c_str());
  // The camera stood one record back when the kept frame was drawn.
  engine3d::PathCursor = gKeptRecord - 1;
  engine3d::DepthOffset = parts::kStartDepthOffset - parts::kDepthOffsetStep * static_cast<int32_t>(engine3d::PathCursor);
  engine3d::ClearZBuffer();
  engine3d::ClearFrame();
  engine3d::RenderScene();
  const std::string bare = path.substr(0, path.size() - 4) + "_bare.png";
  ok &= WritePng(bare, framework::gArena.FrameBuffer, 320, 240);
  std::printf("wrote %s\n", bare.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: engine3d_pictures DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  platform::Machine machine;
  platform::ScopedMachine scope(machine);

  static support::ArenaBlock block;
  block.Use();
  for (int cell = 2; cell <= 12; ++cell) framework::PrecalcCell(cell);
  // The dissolve map only matters for the frames that open and close.
  std::memset(framework::gArena.DissolveMap, 0, 76800);

  // A silent module keeps the music clock going.
  mxmtest::Module m;
  m.patterns.push_back(mxmtest::Pattern(64));
  m.orders = {0};
  const std::vector<uint8_t> file = m.Build();
  std::memcpy(machine.Ptr(0x300000), file.data(), file.size());
  if (!music::LoadModule(0x200000, 65536, 0x300000, 0)) return 1;
  music::StartMusic(0);
  video::PresentFrame = Present;

  bool ok = true;
  engine3d::BuildTorus(1800, 201);
  ok &= Capture(parts::TorusFlight, [] { return engine3d::PathCursor == 90; }, dir + "/torus_pinched.png", 200);
  engine3d::BuildTorus(1900, 2601);
  ok &= Capture(parts::TorusFlight, [] { return engine3d::PathCursor == 90; }, dir + "/torus_ring_inside.png", 200);
  ok &= Capture(parts::Greetings, [] { return parts::GreetClock == 44; }, dir + "/greetings.png", 240);
  music::StopMusic();
  return ok ? 0 : 1;
}

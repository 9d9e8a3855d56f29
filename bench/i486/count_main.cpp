// The parts' frames as HORIZON.EXE runs them, for counting i486 instructions
// under callgrind (scripts/count-i486). Built from the core's sources with
// the DOS build's code generation (src/dos/codegen.mk), it precalculates the
// program's tables, then draws `frames` frames of each part named on the
// command line the way the part's loop composes them, with callgrind
// collecting only while a part draws and one dump per part.
//
//   count_i486 [--frames K] PART...   parts: 6 6e 7 8 9 10 11 14 15 19 20 crc present
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else  // builds without valgrind's headers (scripts/build-dos checks that it builds); counts nothing
#define CALLGRIND_TOGGLE_COLLECT
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(name) (void)(name)
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "dos/crc32.h"
#include "engine3d/rasteriser.h"
#include "engine3d/scene.h"
#include "framework/crc32.h"
#include "framework/frame.h"
#include "framework/work_arena.h"
#include "parts/depth_glow.h"
#include "parts/greetings.h"
#include "parts/relief_light.h"
#include "parts/torus_flight.h"
#include "parts/tunnel_parts.h"
#include "precalc/layers.h"
#include "precalc/text.h"
#include "precalc/torus.h"
#include "program_arena.h"
#include "support/stand_in_cycle.h"
#include "video/transitions.h"

namespace {

using framework::gArena;

int gFrames = 8;

// Collection on for one frame's drawing.
struct Counted {
  Counted() { CALLGRIND_TOGGLE_COLLECT; }
  ~Counted() { CALLGRIND_TOGGLE_COLLECT; }
};

// A tunnel part on the stand-in cycle in its main phase: the opening done in
// a few long steps first (not counted), then `gFrames` frames at FrameStep 1
// with the song held at `order`. Collection runs from one Present to the next,
// which is the part's whole frame (layers, overlays, dissolve test).
void Tunnel(void (*part)(parts::TunnelCycle&), uint8_t partIndex, uint8_t order, uint8_t banner) {
  framework::PartIndex = partIndex;
  parts::BannerFlag = banner;
  video::DissolveReset();
  support::StandInCycle cycle;
  cycle.record = false;
  constexpr int kWarm = 6;  // 6 steps of 8: the opening threshold passes 255
  cycle.steps.assign(kWarm, 8);
  cycle.steps.push_back(1);
  cycle.maxFrames = kWarm + gFrames + 1;
  cycle.position = [order](int) { return static_cast<uint16_t>(order << 8); };
  int presented = 0;
  cycle.onPresent = [&presented] {
    ++presented;
    if (presented == kWarm || presented == kWarm + gFrames) CALLGRIND_TOGGLE_COLLECT;
  };
  const framework::PartExit how = support::RunOnCycle(part, cycle);
  if (presented < kWarm + gFrames) {
    std::fprintf(stderr, "count_i486: part %d stopped after %d frames (%d)\n", partIndex, presented,
                 static_cast<int>(how));
    if (presented >= kWarm) CALLGRIND_TOGGLE_COLLECT;
  }
}

// The 3D scenes at camera records spread over the part's main phase.
void AtRecord(uint32_t record) {
  engine3d::SceneTexture = gArena.SoftMarbleTexture;
  engine3d::Raster = {};
  engine3d::PathCursor = record;
  engine3d::DepthOffset = parts::kStartDepthOffset - parts::kDepthOffsetStep * static_cast<int32_t>(record);
}

void TorusFlight(bool ring) {
  ring ? precalc::BuildTorus(1900, 2601) : precalc::BuildTorus(1800, 201);
  precalc::InsetOffset = 57800;
  precalc::ViewX = 85;
  precalc::ViewY = 85;
  for (int f = 0; f < gFrames; ++f) {
    AtRecord(static_cast<uint32_t>(f * static_cast<int>(parts::kFlightMainEnd) / gFrames));
    Counted c;
    engine3d::ClearZBuffer();
    engine3d::ClearFrame();
    engine3d::RenderScene();
    precalc::AddDiscLayer();
    precalc::DrawInset();
    ++precalc::PhaseU;
    precalc::PhaseV = static_cast<uint8_t>(precalc::PhaseV + 2);
  }
}

// The list phase: the glow frame and the greeting's row in white.
void Greetings() {
  precalc::BuildTorus(1900, 2601);
  precalc::TextX = 50;
  precalc::TextY = 50;
  precalc::TextString = "quartz{horizon$";
  for (int f = 0; f < gFrames; ++f) {
    AtRecord(static_cast<uint32_t>(f * 270 / gFrames));
    Counted c;
    engine3d::ClearZBuffer();
    engine3d::ClearFrame();
    engine3d::RenderScene();
    parts::DepthGlow();
    precalc::DrawText();
  }
}

void Relief() {
  for (int f = 0; f < gFrames; ++f) {
    parts::LightOffset = parts::LightOffsetAt(f * 37);
    Counted c;
    parts::ShadeRelief();
  }
}

// /LOG's check value of the 153,600-byte FrameBuffer, and the present's copy
// of it to the linear frame buffer (the memcpy the DOS build links).
volatile uint32_t gSink;
std::vector<uint8_t> gLfb(153600);
void Crc() {
  gSink = dos::Crc32(gArena.FrameBuffer, 4);  // its tables built first
  for (int f = 0; f < gFrames; ++f) {
    Counted c;
    gSink = dos::Crc32(gArena.FrameBuffer, 153600);
  }
}
void Present() {
  for (int f = 0; f < gFrames; ++f) {
    Counted c;
    std::memcpy(gLfb.data(), gArena.FrameBuffer, 153600);
  }
}

bool RunPart(const std::string& name) {
  if (name == "6") Tunnel(parts::RunTitleTunnel, 6, 1, 1);
  else if (name == "6e") Tunnel(parts::RunTitleTunnel, 6, parts::kEmblemOrder, 0);
  else if (name == "7") Tunnel(parts::RunWordTunnel, 7, 0, 0);
  else if (name == "8") Tunnel(parts::RunFlowerTunnel, 8, 0, 0);
  else if (name == "9" || name == "13") Tunnel(parts::RunStackedTunnel, static_cast<uint8_t>(std::stoi(name)), 0, 0);
  else if (name == "11" || name == "20") Tunnel(parts::RunTwinTunnel, static_cast<uint8_t>(std::stoi(name)), 0, 0);
  else if (name == "10") TorusFlight(false);
  else if (name == "15") TorusFlight(true);
  else if (name == "19") Greetings();
  else if (name == "14" || name == "21") Relief();
  else if (name == "crc") Crc();
  else if (name == "present") Present();
  else return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) gFrames = std::atoi(argv[++i]);
    else names.emplace_back(argv[i]);
  }
  if (gFrames < 1 || names.empty()) {
    std::fprintf(stderr, "usage: count_i486 [--frames K] PART...\n");
    return 2;
  }
  bench::ProgramArena();
  for (const auto& name : names) {
    CALLGRIND_ZERO_STATS;
    if (!RunPart(name)) {
      std::fprintf(stderr, "count_i486: no part %s\n", name.c_str());
      return 2;
    }
    CALLGRIND_DUMP_STATS_AT(("part " + name).c_str());
    std::printf("%s %d\n", name.c_str(), gFrames);
  }
  // The DOS CRC-32 against the byte-wise one of the native program, on the
  // last picture drawn.
  const uint32_t fast = dos::Crc32(gArena.FrameBuffer, 153600);
  const uint32_t plain = framework::Crc32(reinterpret_cast<const uint8_t*>(gArena.FrameBuffer), 153600);
  if (fast != plain) {
    std::fprintf(stderr, "count_i486: the DOS CRC-32 gives %u, the plain one %u\n", fast, plain);
    return 1;
  }
  return 0;
}

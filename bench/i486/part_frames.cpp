#include "i486/part_frames.h"
#include "precalc/spread_sums.h"

#include <cstdint>
#include <cstring>

#include "demo/demo_main.h"
#include "demo/part_table.h"
#include "engine3d/rasteriser.h"
#include "engine3d/scene.h"
#include "framework/crc32.h"
#include "framework/frame.h"
#include "framework/part_exit.h"
#include "framework/work_arena.h"
#include "parts/depth_glow.h"
#include "parts/dissolve_map.h"
#include "parts/flower_table.h"
#include "parts/relief_light.h"
#include "parts/torus_flight.h"
#include "parts/tunnel_cycle.h"
#include "parts/tunnel_parts.h"
#include "precalc/layer_sums.h"
#include "precalc/layers.h"
#include "precalc/text.h"
#include "engine3d/torus.h"
#include "video/transitions.h"

namespace bench {
namespace {

using framework::gArena;

uint8_t gBall[65536];

// The tunnel parts' cycle: the opening done in a few long steps first, then
// FrameStep 1 with the song held at one order; the hooks bracket `frames`
// frames from one Present to the one `frames` later, each a whole frame of
// the part (layers, overlays, dissolve, song position test).
constexpr int kWarm = 6;  // 6 steps of 8: the opening's threshold passes 255

// With frames_ = 8, Wait hands out a step of 8 six times and a step of 1 eight times, and its 15th
// call leaves the part. Present calls start in its 6th call and stop in its 14th, so 8 frames lie
// between.
class Cycle final : public parts::TunnelCycle {
 public:
  Cycle(int frames, uint8_t order, const FrameHooks& hooks) : frames_(frames), order_(order), hooks_(hooks) {}
  void Start(bool) override {}
  uint32_t Wait(uint32_t) override {
    // Leaving waits for the call after the last counted step, which lets that step's Present call
    // stop first.
    if (waits_ == kWarm + frames_) framework::LeavePart(framework::PartExit::Left);
    framework::FrameStep = waits_++ < kWarm ? 8 : 1;
    return framework::FrameStep;
  }
  void Present() override {
    ++presents_;
    if (presents_ == kWarm) hooks_.start();
    if (presents_ == kWarm + frames_) hooks_.stop();
  }
  // The order goes in the high byte and zero in the low one: order 1 gives 0x0100. The part meets
  // the same position in every frame.
  uint16_t Position() override { return static_cast<uint16_t>(order_ << 8); }
  void Flash() override {}

 private:
  int frames_, waits_ = 0, presents_ = 0;
  uint8_t order_;
  FrameHooks hooks_;
};

// RunPart passes on a single pointer, so the part and its cycle travel together in this pair. Both
// live on Tunnel's stack until the part is left.
struct TunnelCall {
  void (*part)(parts::TunnelCycle&);
  Cycle* cycle;
};

void Tunnel(void (*part)(parts::TunnelCycle&), uint8_t partIndex, uint8_t order, uint8_t banner, int frames,
            const FrameHooks& hooks) {
  framework::PartIndex = partIndex;
  parts::BannerFlag = banner;
  video::DissolveReset();
  Cycle cycle(frames, order, hooks);
  TunnelCall call{part, &cycle};
  framework::RunPart([](void* c) { static_cast<TunnelCall*>(c)->part(*static_cast<TunnelCall*>(c)->cycle); }, &call);
}

// A 3D scene at a camera record.
void AtRecord(uint32_t record) {
  // Texture and raster are set again for each frame, so that no frame depends on what was drawn
  // before. The depth offset is derived from the record, so the two must be set together.
  engine3d::SceneTexture = gArena.SoftMarbleTexture;
  engine3d::Raster = {};
  engine3d::PathCursor = record;
  engine3d::DepthOffset = parts::kStartDepthOffset - parts::kDepthOffsetStep * static_cast<int32_t>(record);
}

// The main phase of parts 10 and 15, its records spread over the flight.
void TorusFlight(bool ring, int frames, const FrameHooks& hooks) {
  ring ? engine3d::BuildTorus(1900, 2601) : engine3d::BuildTorus(1800, 201);
  precalc::InsetOffset = 57800;
  precalc::ViewX = 85;
  precalc::ViewY = 85;
  hooks.start();
  for (int f = 0; f < frames; ++f) {
    AtRecord(static_cast<uint32_t>(f * static_cast<int>(parts::kFlightMainEnd) / frames));
    engine3d::ClearZBuffer();
    engine3d::ClearFrame();
    engine3d::RenderScene();
    precalc::AddDiscLayer();
    precalc::DrawInset();
    ++precalc::PhaseU;
    precalc::PhaseV = static_cast<uint8_t>(precalc::PhaseV + 2);
  }
  hooks.stop();
}

// Part 19's list phase: the glow frame and a greeting's row in white.
void Greetings(int frames, const FrameHooks& hooks) {
  engine3d::BuildTorus(1900, 2601);
  precalc::TextX = 50;
  precalc::TextY = 50;
  precalc::TextString = "quartz{horizon$";
  hooks.start();
  for (int f = 0; f < frames; ++f) {
    AtRecord(static_cast<uint32_t>(f * 270 / frames));
    engine3d::ClearZBuffer();
    engine3d::ClearFrame();
    engine3d::RenderScene();
    parts::DepthGlow();
    precalc::DrawText();
  }
  hooks.stop();
}

// With the sum tables, as HORIZON.EXE gives them after the precalculation.
void Relief(int frames, const FrameHooks& hooks) {
  static uint32_t sums[parts::kReliefSumTableBytes / 4];
  parts::UseReliefSumTables(sums);
  hooks.start();
  for (int f = 0; f < frames; ++f) {
    parts::LightOffset = parts::LightOffsetAt(f * 37);
    parts::ShadeRelief();
  }
  hooks.stop();
  parts::UseReliefSumTables(nullptr);
}

// Volatile, so that the compiler has to store each checksum and cannot drop the result as unused.
volatile uint32_t gSink;

void Crc(uint32_t (*crc32)(const void*, size_t), int frames, const FrameHooks& hooks) {
  hooks.start();
  for (int f = 0; f < frames; ++f) gSink = crc32(gArena.FrameBuffer, 153600);
  hooks.stop();
}

// The present of the 320x240 mode with a linear frame buffer: one memcpy.
void Present(int frames, const FrameHooks& hooks, void* lfb) {
  hooks.start();
  for (int f = 0; f < frames; ++f) {
    std::memcpy(lfb, gArena.FrameBuffer, 153600);
    // An empty barrier: the compiler must assume the copy is read, so it cannot merge or drop the
    // repeated copies.
    __asm__ volatile("" ::: "memory");
  }
  hooks.stop();
}

bool Is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

}  // namespace

void PrecalcForFrames() {
  for (int cell = 2; cell <= 14; ++cell) framework::PrecalcCell(cell);
  std::memset(gBall, 1, sizeof gBall);
  parts::BuildLightMap(gBall);
  parts::BuildDissolveMap();
  parts::BuildFlowerTable();
  // The marble layers' sum tables, as HORIZON.EXE gives them after the precalculation.
  precalc::MakeSaturatedSums();  // as HORIZON.EXE makes it after the precalculation
  static uint32_t layerSums[precalc::kLayerSumTableBytes / 4];
  precalc::UseLayerSumTables(layerSums);
  // The twin and stacked tunnels' copies, as HORIZON.EXE makes them after the precalculation.
  static uint8_t copies[precalc::kLayerCopiesBytes];
  precalc::UseLayerCopies(copies, sizeof copies);
}

// The items that are not a part of the show, or a part in another setting.
const Item kOtherItems[] = {
    {"6e", 64000, "title tunnel, emblem"},
    {"crc", 76800, "/LOG CRC-32 of 153,600 bytes from the small tables"},
    {"crcwide", 76800, "the same as HORIZON.EXE computes it, from the 16-bit tables"},
    {"present", 76800, "copy of 153,600 bytes to the LFB"},
};

void ListItems(void (*item)(const Item&)) {
  for (const framework::Part& part : framework::kParts) {
    if (!part.divisor) continue;  // no frames to draw
    char name[4] = {}, *p = name;  // its number: below 100
    if (part.index >= 10) *p++ = static_cast<char>('0' + part.index / 10);
    *p = static_cast<char>('0' + part.index % 10);
    item({name, static_cast<int>(framework::PartPixels(part)), part.name});
    if (part.index == 6) item(kOtherItems[0]);
  }
  for (const Item& other : kOtherItems)
    if (!Is(other.name, "6e")) item(other);
}

int PartPixels(const char* part) {
  for (const Item& other : kOtherItems)
    if (Is(part, other.name)) return other.pixels;
  uint32_t index = 0;
  for (const char* c = part; *c >= '0' && *c <= '9'; ++c) index = index * 10 + static_cast<uint32_t>(*c - '0');
  const framework::Part* row = framework::FindPart(index);
  return row ? static_cast<int>(framework::PartPixels(*row)) : 64000;
}

bool DrawPartFrames(const char* part, int frames, const FrameHooks& hooks, void* lfb) {
  if (Is(part, "6")) Tunnel(parts::RunTitleTunnel, 6, 1, 1, frames, hooks);
  else if (Is(part, "6e")) Tunnel(parts::RunTitleTunnel, 6, parts::kEmblemOrder, 0, frames, hooks);
  else if (Is(part, "7")) Tunnel(parts::RunWordTunnel, 7, 0, 0, frames, hooks);
  else if (Is(part, "8")) Tunnel(parts::RunFlowerTunnel, 8, 0, 0, frames, hooks);
  else if (Is(part, "9")) Tunnel(parts::RunStackedTunnel, 9, 0, 0, frames, hooks);
  else if (Is(part, "13")) Tunnel(parts::RunStackedTunnel, 13, 0, 0, frames, hooks);
  else if (Is(part, "11")) Tunnel(parts::RunTwinTunnel, 11, 0, 0, frames, hooks);
  else if (Is(part, "20")) Tunnel(parts::RunTwinTunnel, 20, 0, 0, frames, hooks);
  else if (Is(part, "10")) TorusFlight(false, frames, hooks);
  else if (Is(part, "15")) TorusFlight(true, frames, hooks);
  else if (Is(part, "19")) Greetings(frames, hooks);
  else if (Is(part, "14") || Is(part, "21")) Relief(frames, hooks);
  else if (Is(part, "crc")) Crc(framework::Crc32Chosen, frames, hooks);  // HORIZON.EXE's form, no wide tables
  else if (Is(part, "crcwide")) {
    static uint32_t wide[framework::kCrc32WideTableBytes / 4];
    framework::UseCrc32WideTables(wide);
    Crc(framework::Crc32Chosen, frames, hooks);  // HORIZON.EXE's form, given the tables
    framework::UseCrc32WideTables(nullptr);
  }
  else if (Is(part, "present")) Present(frames, hooks, lfb);
  else return false;
  return true;
}

}  // namespace bench

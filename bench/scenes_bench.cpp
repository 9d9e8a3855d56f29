// The frames of the relief light, the torus flight and the greetings, each
// beside the two floors (x_memcpy, x_gather), on the program's own tables;
// and the relief's shading loop fast against reference.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine3d/rasteriser.h"
#include "precalc/spread_sums.h"
#include "engine3d/scene.h"
#include "floors.h"
#include "forms.h"
#include "parts/depth_glow.h"
#include "parts/relief_light.h"
#include "parts/torus_flight.h"
#include "precalc/layers.h"
#include "engine3d/torus.h"
#include "program_arena.h"

namespace {

using framework::gArena;

void Us(benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMicrosecond); }

// The light at scene time t, then the shading; t walks the light's path.
void ShadeReliefUsing(benchmark::State& state, parts::ShadePass* shade) {
  bench::ProgramArena();
  static std::vector<uint32_t> sums(parts::kReliefSumTableBytes / 4);  // as HORIZON.EXE gives them
  precalc::MakeSaturatedSums();
  parts::UseReliefSumTables(sums.data());
  int32_t t = 0;
  bench::FrameRatios ratios;
  for (auto _ : state) {
    parts::LightOffset = parts::LightOffsetAt(t++);
    shade();
    benchmark::ClobberMemory();
  }
  ratios.Report(state);
  parts::UseReliefSumTables(nullptr);
}
void ReliefLightFrame(benchmark::State& state) { ShadeReliefUsing(state, parts::ShadeRelief); }
BENCHMARK(ReliefLightFrame)->Apply(Us);
const bool kShadeReliefForms = formbench::RegisterForms("ShadeRelief", parts::ShadeReliefForms(), ShadeReliefUsing);

// The 3D scenes at a camera record, with the torus of the part that shows it.
void AtRecord(int64_t record, bool ring) {
  ring ? engine3d::BuildTorus(1900, 2601) : engine3d::BuildTorus(1800, 201);
  engine3d::SceneTexture = gArena.SoftMarbleTexture;
  engine3d::Raster = {};
  engine3d::PathCursor = static_cast<uint32_t>(record);
  engine3d::DepthOffset = parts::kStartDepthOffset - parts::kDepthOffsetStep * static_cast<int32_t>(record);
}

// Part 10 (the thin torus, argument 0) or part 15 (the ring torus, 1): the
// 3D picture, the disc layer over it and the inset.
void TorusFlightFrame(benchmark::State& state) {
  bench::ProgramArena();
  AtRecord(state.range(1), state.range(0) != 0);
  precalc::ViewX = 85;
  precalc::ViewY = 85;
  precalc::InsetOffset = 57800;
  bench::FrameRatios ratios;
  for (auto _ : state) {
    engine3d::ClearZBuffer();
    engine3d::ClearFrame();
    engine3d::RenderScene();
    precalc::AddDiscLayer();
    precalc::DrawInset();
    benchmark::ClobberMemory();
    ++precalc::PhaseU;
    precalc::PhaseV = static_cast<uint8_t>(precalc::PhaseV + 2);
  }
  ratios.Report(state);
}
BENCHMARK(TorusFlightFrame)
    ->ArgNames({"ring", "record"})
    ->ArgsProduct({{0, 1}, {0, 60, 110}})
    ->Apply(Us);

// Part 19's list phase: the 3D picture through the depth glow.
void GreetingsFrame(benchmark::State& state) {
  bench::ProgramArena();
  AtRecord(state.range(0), true);
  bench::FrameRatios ratios;
  for (auto _ : state) {
    engine3d::ClearZBuffer();
    engine3d::ClearFrame();
    engine3d::RenderScene();
    parts::DepthGlow();
    benchmark::ClobberMemory();
  }
  ratios.Report(state);
}
BENCHMARK(GreetingsFrame)->ArgName("record")->Arg(0)->Arg(60)->Arg(120)->Arg(170)->Arg(270)->Apply(Us);

}  // namespace

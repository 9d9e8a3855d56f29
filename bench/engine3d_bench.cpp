// One 3D frame of the greetings scene (the two clears, RenderScene, the depth
// glow) along the camera path, step by step, each beside a memcpy that moves
// as many bytes as the step must read and write; and the precalculation
// steps of the 3D data.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <cstring>
#include <vector>

#include "engine3d/rasteriser.h"
#include "engine3d/scene.h"
#include "floors.h"
#include "forms.h"
#include "framework/work_arena.h"
#include "support/arena.h"
#include "parts/depth_glow.h"
#include "engine3d/torus.h"

namespace {

using framework::gArena;

constexpr int64_t kPixels = engine3d::kScreenPixels;
// Bytes read plus bytes written.
constexpr int64_t kClearZBytes = kPixels * 4;
constexpr int64_t kClearFrameBytes = kPixels * 2;
// Frame, depth and radial table read, frame written (the ramp and fade reads come on top).
constexpr int64_t kGlowBytes = kPixels * (2 + 4 + 4 + 2);

// The 3D world in an arena of its own. Every call points gArena and the scene
// texture at it again: a benchmark run before may have pointed them elsewhere.
void SetUpWorld() {
  alignas(64) static uint8_t storage[framework::kWorkArenaBytes];
  static support::ArenaBlock block(storage);
  static bool built = false;
  block.Use(0x200000);
  uint16_t* t = gArena.SoftMarbleTexture;
  engine3d::SceneTexture = t;
  engine3d::Raster = {};
  if (built) return;
  built = true;
  // A marbled stand-in texture: smooth bands, so neighbouring texels differ little.
  for (int v = 0; v < 256; ++v)
    for (int u = 0; u < 256; ++u)
      t[v * 256 + u] = static_cast<uint16_t>((((u + v) & 31) << 11) | (((u ^ v) & 63) << 5) | ((v >> 3) & 31) | 0x0821);
  engine3d::BuildTorus(1900, 2601);
  engine3d::BuildCameraPath();
  parts::BuildRadialTable();
  parts::BuildGlowRamp();
  parts::BuildFadeTable();
}

void AtRecord(int64_t record) {
  engine3d::PathCursor = static_cast<uint32_t>(record);
  engine3d::DepthOffset = 70000000 - 21000 * static_cast<int32_t>(record);
}

// The pixels that RenderScene covers at this record (a lower bound: overdraw
// comes on top): each reads and writes its depth, reads a texel, writes the pixel.
int64_t RenderBytes() {
  int64_t taken = 0;
  engine3d::ClearZBuffer();
  engine3d::ClearFrame();
  engine3d::RenderScene();
  for (int64_t p = 0; p < kPixels; ++p) taken += gArena.ZBuffer[p] != engine3d::kFarDepth;
  return taken * (4 + 4 + 2 + 2);
}

void Frame3d(benchmark::State& state) {
  SetUpWorld();
  AtRecord(state.range(0));
  using Clock = std::chrono::steady_clock;
  Clock::duration clearZ{}, clearF{}, render{}, glow{};
  bench::FrameRatios ratios;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    engine3d::ClearZBuffer();
    const auto t1 = Clock::now();
    engine3d::ClearFrame();
    const auto t2 = Clock::now();
    engine3d::RenderScene();
    const auto t3 = Clock::now();
    parts::DepthGlow();
    const auto t4 = Clock::now();
    benchmark::DoNotOptimize(gArena.FrameBuffer[kPixels / 2]);
    clearZ += t1 - t0;
    clearF += t2 - t1;
    render += t3 - t2;
    glow += t4 - t3;
  }
  const double total = static_cast<double>((clearZ + clearF + render + glow).count());
  state.counters["clearZ%"] = 100.0 * static_cast<double>(clearZ.count()) / total;
  state.counters["clearFrame%"] = 100.0 * static_cast<double>(clearF.count()) / total;
  state.counters["render%"] = 100.0 * static_cast<double>(render.count()) / total;
  state.counters["glow%"] = 100.0 * static_cast<double>(glow.count()) / total;
  state.counters["renderBytes"] = static_cast<double>(RenderBytes());
  ratios.Report(state);
}
BENCHMARK(Frame3d)->Arg(0)->Arg(60)->Arg(120)->Arg(170)->Arg(270)->Arg(650)->Unit(benchmark::kMicrosecond);

void ClearZBuffer(benchmark::State& state) {
  SetUpWorld();
  for (auto _ : state) {
    engine3d::ClearZBuffer();
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kClearZBytes);
}
BENCHMARK(ClearZBuffer)->Unit(benchmark::kMicrosecond);

void ClearFrame(benchmark::State& state) {
  SetUpWorld();
  for (auto _ : state) {
    engine3d::ClearFrame();
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kClearFrameBytes);
}
BENCHMARK(ClearFrame)->Unit(benchmark::kMicrosecond);

void RenderSceneUsing(benchmark::State& state, engine3d::TrianglePass* pass, int record) {
  SetUpWorld();
  AtRecord(record);
  const int64_t bytes = RenderBytes();
  for (auto _ : state) {
    state.PauseTiming();
    engine3d::ClearZBuffer();
    engine3d::ClearFrame();
    state.ResumeTiming();
    engine3d::RenderSceneUsing(pass);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}
// The camera records 0, 170 and 650.
const bool kRenderSceneForms = [] {
  for (const int record : {0, 170, 650})
    formbench::RegisterForms(("RenderScene/record:" + std::to_string(record)).c_str(), engine3d::TrianglePassForms(),
                             [record](benchmark::State& state, engine3d::TrianglePass* pass) {
                               RenderSceneUsing(state, pass, record);
                             });
  return true;
}();

void TransformVertices(benchmark::State& state) {
  SetUpWorld();
  AtRecord(170);
  for (auto _ : state) {
    engine3d::TransformVertices();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(TransformVertices)->Unit(benchmark::kMicrosecond);

void DepthGlowUsing(benchmark::State& state, parts::GlowPass* glow) {
  SetUpWorld();
  AtRecord(170);
  std::vector<uint16_t> frame(kPixels);
  engine3d::ClearZBuffer();
  engine3d::ClearFrame();
  engine3d::RenderScene();
  std::memcpy(frame.data(), gArena.FrameBuffer, kPixels * 2);
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(gArena.FrameBuffer, frame.data(), kPixels * 2);
    state.ResumeTiming();
    glow();
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kGlowBytes);
}
const bool kDepthGlowForms = formbench::RegisterForms("DepthGlow", parts::DepthGlowForms(), DepthGlowUsing);

// A memcpy moving as many bytes (read + written) as the step named by its argument.
void MemcpyOfStep(benchmark::State& state) {
  SetUpWorld();
  const size_t half = static_cast<size_t>(state.range(0)) / 2;
  static std::vector<uint8_t> from(4 << 20), to(4 << 20);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), half);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(MemcpyOfStep)
    ->ArgName("bytes")
    ->Arg(kClearZBytes)
    ->Arg(kClearFrameBytes)
    ->Arg(kGlowBytes)
    ->Arg(65536 * 32 * 2)  // BuildFadeTable writes 4 MB
    ->Unit(benchmark::kMicrosecond);

void BuildFadeTableUsing(benchmark::State& state, parts::GlowPass* build) {
  SetUpWorld();
  for (auto _ : state) {
    build();
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 65536 * 32 * 2);
}
const bool kBuildFadeTableForms =
    formbench::RegisterForms("BuildFadeTable", parts::BuildFadeTableForms(), BuildFadeTableUsing);

void BuildTorus(benchmark::State& state) {
  SetUpWorld();
  for (auto _ : state) {
    engine3d::BuildTorus(1800, 201);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BuildTorus)->Unit(benchmark::kMicrosecond);

void BuildCameraPath(benchmark::State& state) {
  SetUpWorld();
  for (auto _ : state) {
    engine3d::BuildCameraPath();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BuildCameraPath)->Unit(benchmark::kMicrosecond);

}  // namespace

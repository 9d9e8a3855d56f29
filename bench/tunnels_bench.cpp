// The tunnel parts frame by frame: each part's whole frame (layers, dissolve,
// inset, logo and text) run through its own loop, beside a plain memcpy of the
// bytes the frame must move; and the fast and reference inner loops of the
// title tunnel, the flower tunnel and the flower table side by side.
//
// Traffic is bytes read plus bytes written by the frame's passes over maps,
// tables, sprites and the picture (texel reads are random and come on top);
// the memcpy beside each part copies half of it, which moves as many bytes.
#include <benchmark/benchmark.h>

#include <limits>

#include <cstring>
#include <vector>

#include "demo/demo_main.h"
#include "precalc/spread_sums.h"
#include "floors.h"
#include "forms.h"
#include "framework/frame.h"
#include "framework/work_arena.h"
#include "support/arena.h"
#include "support/stand_in_cycle.h"
#include "parts/dissolve_map.h"
#include "parts/flower_table.h"
#include "parts/tunnel_cycle.h"
#include "parts/tunnel_parts.h"
#include "precalc/layers.h"
#include "precalc/text.h"
#include "video/overlays.h"
#include "video/transitions.h"

namespace {

// A whole arena after the precalculation, made the program's arena.
framework::WorkArena& Arena() {
  static support::ArenaBlock block;
  static bool built = false;
  block.Use();
  if (!built) {
    support::PrecalcForTunnels();
    built = true;
  }
  return framework::gArena;
}

// Bytes read + written by the passes of one frame over the 320x200 picture.
constexpr double kLayer = 128000;            // one 16-bit value per pixel
constexpr double kWarped = 2 * kLayer;       // map read, picture written
constexpr double kBlended = 3 * kLayer;      // map and picture read, picture written (add or mix)
constexpr double kDissolve = kLayer / 2 + 2 * kLayer;  // map bytes read, picture read and written
constexpr double kInset = 2 * kLayer + 2 * 32000 + 32000;  // copy out, inset rows written and copied back
constexpr double kFlower = 2 * kLayer + kLayer;  // 32-bit table read, picture written

// Runs a part's own loop, one frame per benchmark iteration: FrameStep 1, the
// song at `order`, the dissolve held half way so that every frame pays for it.
void RunPart(benchmark::State& state, void (*part)(parts::TunnelCycle&), uint8_t partIndex, uint8_t order,
             double traffic) {
  Arena();
  framework::PartIndex = partIndex;
  parts::BannerFlag = order >= 3 ? 0 : 1;
  support::StandInCycle cycle;
  cycle.record = false;
  cycle.maxFrames = std::numeric_limits<int>::max();
  cycle.keepGoing = [&state] { return state.KeepRunning(); };
  cycle.position = [order](int) { return static_cast<uint16_t>(order << 8); };
  cycle.onPresent = [] {
    video::OpenThreshold = 100;
    video::CloseThreshold = 100;
    benchmark::ClobberMemory();
  };
  bench::FrameRatios ratios;
  framework::PartExit how;
  do how = support::RunOnCycle(part, cycle);  // the title tunnel returns after its closing: run it again
  while (how == framework::PartExit::Returned);
  if (how == framework::PartExit::Ended) state.SkipWithError("the part ended");
  state.SetBytesProcessed(static_cast<int64_t>(traffic * static_cast<double>(state.iterations())));
  state.counters["traffic_kB"] = traffic / 1000;
  ratios.Report(state);
}

void Us(benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMicrosecond); }

// --- whole frames ---

void BM_TitleTunnel_Emblem(benchmark::State& state) {
  // Maps and picture, the emblem's 96x96 sprite read and its area read and written.
  RunPart(state, parts::RunTitleTunnel, 6, 3, kWarped + kLayer + 3 * 96 * 96 * 2);
}
BENCHMARK(BM_TitleTunnel_Emblem)->Apply(Us);

void BM_TitleTunnel_Closing(benchmark::State& state) {
  // The closing pass runs over 76800 pixels.
  RunPart(state, parts::RunTitleTunnel, 6, 5, kWarped + kLayer + 1.2 * kDissolve);
}
BENCHMARK(BM_TitleTunnel_Closing)->Apply(Us);

void BM_WordTunnel(benchmark::State& state) {
  // The second layer is the first one with each field's lowest bit cleared,
  // stored as the first is drawn.
  RunPart(state, parts::RunWordTunnel, 7, 0, kWarped + kInset + kDissolve);
}
BENCHMARK(BM_WordTunnel)->Apply(Us);

void BM_FlowerTunnel(benchmark::State& state) {
  RunPart(state, parts::RunFlowerTunnel, 8, 0, kFlower + kBlended + kDissolve);
}
BENCHMARK(BM_FlowerTunnel)->Apply(Us);

void BM_StackedTunnel(benchmark::State& state) {
  RunPart(state, parts::RunStackedTunnel, 9, 0, kWarped + 2 * kBlended + kDissolve);
}
BENCHMARK(BM_StackedTunnel)->Apply(Us);

void BM_TwinTunnel(benchmark::State& state) {
  RunPart(state, parts::RunTwinTunnel, 11, 0, kWarped + kBlended + kDissolve);
}
BENCHMARK(BM_TwinTunnel)->Apply(Us);

// memcpy of half the traffic of a frame: as many bytes read and written.
void BM_TunnelMemcpy(benchmark::State& state) {
  const auto bytes = static_cast<size_t>(state.range(0)) / 2;
  std::vector<uint8_t> from(bytes, 1), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(2 * bytes * state.iterations()));
}
BENCHMARK(BM_TunnelMemcpy)
    ->Apply(Us)
    ->ArgName("traffic")
    ->Arg(static_cast<int64_t>(kWarped + kLayer + 3 * 96 * 96 * 2))  // title, emblem
    ->Arg(static_cast<int64_t>(kWarped + kLayer + 1.2 * kDissolve))   // title, closing
    ->Arg(static_cast<int64_t>(kWarped + kInset + kDissolve))             // word
    ->Arg(static_cast<int64_t>(kFlower + kBlended + kDissolve))           // flower
    ->Arg(static_cast<int64_t>(kWarped + 2 * kBlended + kDissolve))       // stacked
    ->Arg(static_cast<int64_t>(kWarped + kBlended + kDissolve));          // twin

// The texel reads a layer must do on top of its traffic: one 16-bit read per
// pixel from a 128 KB texture, in the order a tunnel map gives (mostly close
// together) and in a shuffled order (as a warp by a noisy texture gives).
void BM_TexelReads(benchmark::State& state) {
  auto& a = Arena();
  std::vector<uint16_t> index(a.SmallTunnelMap, a.SmallTunnelMap + 64000);
  if (state.range(0) != 0) {
    uint32_t x = 1;
    for (auto& i : index) i = static_cast<uint16_t>((x = x * 1103515245u + 12345u) >> 8);
  }
  for (auto _ : state) {
    for (int p = 0; p < 64000; ++p) a.FrameBuffer[p] = a.MarbleTexture[index[p]];
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(kWarped * static_cast<double>(state.iterations())));
}
BENCHMARK(BM_TexelReads)->Apply(Us)->ArgName("shuffled")->Arg(0)->Arg(1);

// --- the pieces of a frame ---

void BM_Piece(benchmark::State& state, void (*piece)(), double traffic) {
  Arena();
  precalc::ViewX = 85;
  precalc::ViewY = 85;
  precalc::InsetOffset = 640 * 60 + 2 * 100;
  precalc::TextX = parts::kWordX;
  precalc::TextY = parts::kWordY;
  precalc::TextString = "mov$";
  video::OpenThreshold = 100;
  video::OpenPixelCount = 64000;
  video::CloseThreshold = 100;
  video::ClosePixelCount = 64000;
  for (auto _ : state) {
    piece();
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(traffic * static_cast<double>(state.iterations())));
}
BENCHMARK_CAPTURE(BM_Piece, DrawWarpedTunnel, [] { precalc::DrawWarpedTunnel(framework::gArena.MixTexture); },
                  kWarped)->Apply(Us);
BENCHMARK_CAPTURE(BM_Piece, MixWarpedTunnel, [] { precalc::MixWarpedTunnel(framework::gArena.MixTexture); },
                  kBlended)->Apply(Us);
BENCHMARK_CAPTURE(BM_Piece, DrawSelfMixedWarpedTunnel,
                  [] { precalc::DrawSelfMixedWarpedTunnel(framework::gArena.MixTexture); }, kWarped)->Apply(Us);
BENCHMARK_CAPTURE(BM_Piece, AddTunnelLayer, [] { precalc::AddTunnelLayer(framework::gArena.MarbleTexture); },
                  kBlended)->Apply(Us);
// The stacked and twin tunnels' layers in their one pass, at their first viewpoints.
BENCHMARK_CAPTURE(BM_Piece, StackedLayers, [] {
  const auto& a = framework::gArena;
  precalc::DrawTunnelStack(a.MarbleTexture, {85, 158}, a.NebulaTexture, {58, 21}, a.MixTexture, {71, 90});
}, kWarped + 2 * kBlended)->Apply(Us);
BENCHMARK_CAPTURE(BM_Piece, TwinLayers, [] {
  const auto& a = framework::gArena;
  precalc::DrawTunnelStack(a.TealMarbleTexture, {85, 158}, a.NebulaTexture, {120, 40});
}, kWarped + kBlended)->Apply(Us);
// The same stacks by each form of the layer loops.
const bool kLayerForms = [] {
  for (const bool mix : {true, false})
    formbench::RegisterForms(mix ? "StackedLayers" : "TwinLayers", precalc::LayerForms(),
                             [mix](benchmark::State& state, precalc::LayerLoop* draw) {
                               auto& a = Arena();
                               const uint16_t* map = a.LargeTunnelMap;
                               const precalc::LayerStack stack{.drawnMap = map + 640 * 158 + 2 * 85,
                                                               .drawnTexture = a.MarbleTexture,
                                                               .addedMap = map + 640 * 21 + 2 * 58,
                                                               .addedTexture = a.NebulaTexture,
                                                               .mixedMap = mix ? map + 640 * 90 + 2 * 71 : nullptr,
                                                               .mixedTexture = a.MixTexture};
                               for (auto _ : state) {
                                 draw(stack);
                                 benchmark::ClobberMemory();
                                 ++precalc::PhaseU;
                               }
                               state.SetBytesProcessed(static_cast<int64_t>(
                                   (kWarped + (mix ? 2 : 1) * kBlended) * static_cast<double>(state.iterations())));
                             });
  return true;
}();
BENCHMARK_CAPTURE(BM_Piece, DrawInset, precalc::DrawInset, kInset)->Apply(Us);
BENCHMARK_CAPTURE(BM_Piece, DissolveIn, video::DissolveIn, kDissolve)->Apply(Us);
BENCHMARK_CAPTURE(BM_Piece, DissolveOut, video::DissolveOut, kDissolve)->Apply(Us);
BENCHMARK_CAPTURE(BM_Piece, DrawText, [] { precalc::DrawText(); }, 3 * 18 * 35 * 2)->Apply(Us);
// The title as the title tunnel inverts it.
void TitleText() {
  precalc::TextString = parts::kTitleText;
  precalc::TextX = parts::kTitleTextX;
  precalc::TextY = parts::kTitleTextY;
  precalc::DrawTextInverted();
  precalc::TextString = "mov$";
  precalc::TextX = parts::kWordX;
  precalc::TextY = parts::kWordY;
}
BENCHMARK_CAPTURE(BM_Piece, DrawTextInverted, TitleText, 3 * 15 * 18 * 35 * 2)->Apply(Us);
BENCHMARK_CAPTURE(BM_Piece, OverlaySquare, video::OverlaySquare, 3 * 96 * 96 * 2)->Apply(Us);
BENCHMARK_CAPTURE(BM_Piece, OverlayBand, video::OverlayBand, 3 * 320 * 64 * 2)->Apply(Us);

// --- inner loops, fast and reference ---

const bool kTitleTunnelForms = formbench::RegisterForms(
    "DrawTitleTunnel", parts::TitleTunnelForms(), [](benchmark::State& state, parts::TitleTunnelLoop* draw) {
      auto& a = Arena();
      precalc::MakeSaturatedSums();
      parts::fast::PrepareTitleTunnelSums();
      for (auto _ : state) {
        draw(a.FrameBuffer);
        benchmark::ClobberMemory();
        ++precalc::PhaseU;
      }
      state.SetBytesProcessed(static_cast<int64_t>((kWarped + kLayer) * static_cast<double>(state.iterations())));
    });

void BM_DrawFlowerTunnel(benchmark::State& state) {
  auto& a = Arena();
  const auto form = state.range(0) != 0 ? parts::fast::DrawFlowerTunnel : parts::reference::DrawFlowerTunnel;
  const auto* textures = reinterpret_cast<const uint8_t*>(a.NebulaTexture);
  parts::FlowerView v;
  for (auto _ : state) {
    form(a.FrameBuffer, a.FlowerTable, textures, v.wx, v.wy, v.s);
    benchmark::ClobberMemory();
    parts::BounceView(v);
    v.s = (v.s + parts::kFlowerScrollStep) & parts::kFlowerScrollMask;
  }
  state.SetBytesProcessed(static_cast<int64_t>(kFlower * static_cast<double>(state.iterations())));
}
BENCHMARK(BM_DrawFlowerTunnel)->Apply(Us)->ArgName("fast")->Arg(0)->Arg(1);

void BM_BuildFlowerTable(benchmark::State& state) {
  auto& a = Arena();
  const bool fast = state.range(0) != 0;
  for (auto _ : state) {
    fast ? parts::fast::BuildFlowerTable(a.FlowerTable) : parts::reference::BuildFlowerTable(a.FlowerTable);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(640 * 480 * state.iterations()));
}
BENCHMARK(BM_BuildFlowerTable)->Unit(benchmark::kMillisecond)->ArgName("fast")->Arg(0)->Arg(1);

}  // namespace

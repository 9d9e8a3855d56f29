// The precalculation steps of the textures, maps and dissolve map, and the
// per-frame layer, inset, text and dissolve passes, each in milliseconds;
// the fast and reference loops side by side.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "data/artwork.h"
#include "framework/work_arena.h"
#include "support/arena.h"
#include "parts/dissolve_map.h"
#include "precalc/layers.h"
#include "precalc/polar_maps.h"
#include "precalc/text.h"
#include "precalc/textures.h"
#include "video/overlays.h"
#include "video/transitions.h"

namespace {

// A whole arena with noisy pictures, maps and textures, made the program's arena.
framework::WorkArena& Arena() {
  // One block serves every benchmark in this file, and nothing puts its contents back between
  // them. A benchmark therefore finds each buffer as the ones before it left it: still noise, or
  // already a built texture or map.
  static support::ArenaBlock block;
  static bool filled = false;
  // The fill runs once, from a fixed seed, so each run of the program starts from the same bytes.
  // It happens on the first call, which the benchmarks make before their timed loops.
  if (!filled) {
    std::mt19937 rng(1);
    for (uint32_t i = 0; i < framework::kBuffersTotal; ++i) block.data()[i] = static_cast<uint8_t>(rng());
    filled = true;
  }
  // This is outside the guard because the block has to become the program's arena on each call,
  // not just on the one that fills it. Steps without arguments, such as MixTextures, depend on
  // that.
  return block.Use();
}

// A 64x64 picture with a palette, as noisy as the artwork may be.
const uint8_t* Picture() {
  static std::vector<uint8_t> p = [] {
    // 4096 pixel bytes plus 768 for 256 palette entries of three components, 4864 in all.
    std::vector<uint8_t> v(64 * 64 + 768);
    std::mt19937 rng(2);
    // The mask holds pixels and palette alike to 0..63. That is the full range of a six-bit VGA
    // colour component, and it means the pixels use only the first 64 palette entries.
    for (auto& b : v) b = static_cast<uint8_t>(rng() & 63);
    return v;
  }();
  return p.data();
}

void Ms(benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond); }
void Us(benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMicrosecond); }

// --- precalculation steps, in the order of the progress bar ---

void BM_Step2_MarbleTexture(benchmark::State& state) {
  auto& a = Arena();
  for (auto _ : state) {
    // The build belongs inside the loop: it gives each blur a newly built texture instead of the
    // result of the previous blur.
    precalc::BuildTexture(a.MarbleTexture, Picture());
    precalc::BlurTexture(a.MarbleTexture);
  }
}
BENCHMARK(BM_Step2_MarbleTexture)->Apply(Ms);

void BM_Step3_NebulaTexture(benchmark::State& state) {
  auto& a = Arena();
  for (auto _ : state) precalc::BuildTexture(a.NebulaTexture, Picture());
}
BENCHMARK(BM_Step3_NebulaTexture)->Apply(Ms);

void BM_Step4_SoftMarbleTexture(benchmark::State& state) {
  auto& a = Arena();
  for (auto _ : state) precalc::BuildSoftTexture(a.SoftMarbleTexture, Picture());
}
BENCHMARK(BM_Step4_SoftMarbleTexture)->Apply(Ms);

void BM_Step5_CopyRowAndBlur(benchmark::State& state) {
  auto& a = Arena();
  for (auto _ : state) {
    // Unlike step 2, nothing is rebuilt here, so each iteration carries on from the texture the
    // last one left.
    precalc::CopyRow254(a.SoftMarbleTexture);
    precalc::BlurTexture(a.SoftMarbleTexture);
  }
}
BENCHMARK(BM_Step5_CopyRowAndBlur)->Apply(Ms);

void BM_Step6_MixTextures(benchmark::State& state) {
  // Called only for its effect: MixTextures takes no arguments and works on the arena made current
  // here.
  Arena();
  for (auto _ : state) precalc::MixTextures();
}
BENCHMARK(BM_Step6_MixTextures)->Apply(Ms);

void BM_Step7_StripRed(benchmark::State& state) {
  Arena();
  for (auto _ : state) precalc::StripRed();
}
BENCHMARK(BM_Step7_StripRed)->Apply(Ms);

void BM_Step8_Sprites(benchmark::State& state) {
  auto& a = Arena();
  for (auto _ : state) {
    precalc::ConvertPicture(a.BannerSprite, data::BannerPicture);
    precalc::ConvertPicture(a.EmblemSprite, data::EmblemPicture);
  }
}
BENCHMARK(BM_Step8_Sprites)->Apply(Ms);

void BM_Step9_SmallMaps(benchmark::State& state) {
  Arena();
  for (auto _ : state) precalc::BuildSmallMaps();
}
BENCHMARK(BM_Step9_SmallMaps)->Apply(Ms);

void BM_Step10_LargeMapsAndSine(benchmark::State& state) {
  Arena();
  for (auto _ : state) {
    precalc::BuildLargeMaps();
    precalc::BuildSine();
  }
}
BENCHMARK(BM_Step10_LargeMapsAndSine)->Apply(Ms);

void BM_Step15_DissolveMap(benchmark::State& state) {
  Arena();
  for (auto _ : state) parts::BuildDissolveMap();
}
BENCHMARK(BM_Step15_DissolveMap)->Apply(Ms);

// All of the above once, as DemoMain runs them.
void BM_AllSteps(benchmark::State& state) {
  auto& a = Arena();
  for (auto _ : state) {
    // Steps 2 to 10 and then 15. The soft texture is built anew in each iteration, so its copied
    // row and blur start from fresh input, which the step 5 benchmark alone does not give them.
    precalc::BuildTexture(a.MarbleTexture, Picture());
    precalc::BlurTexture(a.MarbleTexture);
    precalc::BuildTexture(a.NebulaTexture, Picture());
    precalc::BuildSoftTexture(a.SoftMarbleTexture, Picture());
    precalc::CopyRow254(a.SoftMarbleTexture);
    precalc::BlurTexture(a.SoftMarbleTexture);
    precalc::MixTextures();
    precalc::StripRed();
    precalc::ConvertPicture(a.BannerSprite, data::BannerPicture);
    precalc::ConvertPicture(a.EmblemSprite, data::EmblemPicture);
    precalc::BuildSmallMaps();
    precalc::BuildLargeMaps();
    precalc::BuildSine();
    parts::BuildDissolveMap();
  }
}
BENCHMARK(BM_AllSteps)->Apply(Ms);

// --- the inner loops, fast against reference ---

template <bool kFast>
void BM_BlurPass(benchmark::State& state) {
  auto& a = Arena();
  for (auto _ : state) {
    // kFast is a template constant, so the choice adds no branch to the timing. The offset leaves
    // one row of 256 elements free in front of the pointer.
    if (kFast) precalc::fast::BlurPass(a.FrameBuffer + 256, a.SpareTexture, 256, 256);
    else precalc::reference::BlurPass(a.FrameBuffer + 256, a.SpareTexture, 256, 256);
    benchmark::ClobberMemory();
  }
}
// In each such pair false is the reference and true the fast loop, so the report lists them next
// to each other.
BENCHMARK_TEMPLATE(BM_BlurPass, false)->Apply(Us);
BENCHMARK_TEMPLATE(BM_BlurPass, true)->Apply(Us);

template <bool kFast>
void BM_LargeMaps(benchmark::State& state) {
  auto& a = Arena();
  for (auto _ : state) {
    if (kFast) precalc::fast::BuildMaps(a.LargeTunnelMap, a.LargeDiscMap, 640, 400);
    else precalc::reference::BuildMaps(a.LargeTunnelMap, a.LargeDiscMap, 640, 400);
  }
}
BENCHMARK_TEMPLATE(BM_LargeMaps, false)->Apply(Ms);
BENCHMARK_TEMPLATE(BM_LargeMaps, true)->Apply(Ms);

// --- per frame ---

// Arg: 0 draws the layer, 1 mixes it in, 2 draws it mixed with itself (the
// reference in two passes).
template <bool kFast>
void BM_WarpedLayer(benchmark::State& state) {
  auto& a = Arena();
  // Built here so that the warp has its sine table even when a filter leaves step 10 out.
  precalc::BuildSine();
  const int64_t kind = state.range(0);
  // Row 10, column 20 of the 640x400 map, 6420 elements in. A 320x200 view from there covers rows
  // 10 to 209 and columns 20 to 339, well inside the map.
  const uint16_t* map = a.LargeTunnelMap + 640 * 10 + 20;
  for (auto _ : state) {
    if (kFast && kind == 1) {
      precalc::DrawLayers({.mixedMap = map, .mixedTexture = a.MixTexture});
    } else if (kFast) {
      // Kinds 0 and 2 share this call. For kind 2 the halved flag does in one pass what the
      // reference needs two for.
      precalc::DrawLayers({.drawnMap = map, .drawnTexture = a.MixTexture, .halved = kind == 2});
    } else {
      // The last argument selects mixing. Kind 0 makes one call with false, kind 1 one with true,
      // and kind 2 draws with false, then mixes the same layer over it below.
      precalc::reference::WarpedLayer(map, a.MixTexture, kind == 1);
      if (kind == 2) precalc::reference::WarpedLayer(map, a.MixTexture, true);
    }
    // Moving the phase makes successive iterations read different texels, as successive frames do.
    ++precalc::PhaseU;
    benchmark::ClobberMemory();
  }
}
BENCHMARK_TEMPLATE(BM_WarpedLayer, false)->Arg(0)->Arg(1)->Arg(2)->Apply(Us);
BENCHMARK_TEMPLATE(BM_WarpedLayer, true)->Arg(0)->Arg(1)->Arg(2)->Apply(Us);

template <bool kFast>
void BM_ScrolledLayer(benchmark::State& state) {
  auto& a = Arena();
  const uint16_t* map = a.LargeTunnelMap + 640 * 10 + 20;
  for (auto _ : state) {
    if (kFast) precalc::DrawLayers({.addedMap = map, .addedTexture = a.NebulaTexture});
    else precalc::reference::ScrolledLayer(map, a.NebulaTexture);
    ++precalc::PhaseU;
    benchmark::ClobberMemory();
  }
}
BENCHMARK_TEMPLATE(BM_ScrolledLayer, false)->Apply(Us);
BENCHMARK_TEMPLATE(BM_ScrolledLayer, true)->Apply(Us);

template <bool kFast>
void BM_DrawInset(benchmark::State& state) {
  Arena();
  // A byte offset into 16-bit pixels: 90 rows of 640 bytes plus 200 bytes is 57800, which is row
  // 90, pixel 100.
  precalc::InsetOffset = 640 * 90 + 200;
  for (auto _ : state) {
    if (kFast) precalc::fast::DrawInset();
    else precalc::reference::DrawInset();
    benchmark::ClobberMemory();
  }
}
BENCHMARK_TEMPLATE(BM_DrawInset, false)->Apply(Us);
BENCHMARK_TEMPLATE(BM_DrawInset, true)->Apply(Us);

// Arg 0: DissolveOut at threshold 80; 1: DissolveIn at threshold 80.
template <bool kFast>
void BM_Dissolve(benchmark::State& state) {
  Arena();
  video::CloseThreshold = video::OpenThreshold = 80;
  // 76800 is 320 x 240, or 1.2 times the 64000 pixels of the picture, the same count as the title
  // tunnel's closing pass.
  video::ClosePixelCount = video::OpenPixelCount = 76800;
  const bool in = state.range(0) != 0;
  for (auto _ : state) {
    if (kFast) in ? video::DissolveIn() : video::DissolveOut();
    else in ? video::reference::DissolveIn() : video::reference::DissolveOut();
    benchmark::ClobberMemory();
  }
}
BENCHMARK_TEMPLATE(BM_Dissolve, false)->Arg(0)->Arg(1)->Apply(Us);
BENCHMARK_TEMPLATE(BM_Dissolve, true)->Arg(0)->Arg(1)->Apply(Us);

// The emblem and the inverted title over a noisy picture, with a noisy
// sprite and a font of ink everywhere.
template <bool kFast>
void BM_TextAndOverlays(benchmark::State& state) {
  auto& a = Arena();
  static std::vector<uint8_t> font(data::kTitleFontWidth * data::kTitleFontHeight, 1);
  precalc::TextString = "quartz{horizon$";
  precalc::TextX = 39;
  precalc::TextY = 160;
  for (auto _ : state) {
    if (kFast) {
      // The position centres the 96x96 sprite on the 320x200 picture: (320 - 96) / 2 = 112 and
      // (200 - 96) / 2 = 52.
      video::Overlay(a.EmblemSprite, 96, 96, 112, 52);
      precalc::DrawTextInverted(font.data());
    } else {
      video::reference::Overlay(a.EmblemSprite, 96, 96, 112, 52);
      precalc::reference::DrawTextInverted(font.data());
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK_TEMPLATE(BM_TextAndOverlays, false)->Apply(Us);
BENCHMARK_TEMPLATE(BM_TextAndOverlays, true)->Apply(Us);

}  // namespace

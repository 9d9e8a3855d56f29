// The eight copy routines and the scan-out, per frame, each beside a memcpy of
// the bytes it writes. Banked routines include the bank switches through the
// virtual PC's BIOS (and the card's window sync).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "framework/work_arena.h"
#include "platform/machine.h"
#include "platform/scanout.h"
#include "platform/vga.h"
#include "video/present.h"
#include "video/vesa.h"

namespace {

struct Pc {
  platform::Machine m;
  platform::ScopedMachine scope{m};
  std::vector<uint16_t> picture = std::vector<uint16_t>(320 * 240);
  Pc() {
    video::ResetVesa();
    video::VbeInit();
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint16_t>(i * 2654435761u >> 16);
    framework::gArena.FrameBuffer = picture.data();
  }
};

struct Layout {
  void (*copy)();
  uint16_t mode;
  bool lineDouble;
  int64_t bytes;  // written to video memory
};

const Layout kLayouts[] = {
    {video::Copy320x240Linear, 0x4135, false, 153600}, {video::Copy320x240Banked, 0x0135, false, 153600},
    {video::Copy640x240Linear, 0x4111, true, 307200},  {video::Copy640x240Banked, 0x0111, true, 307200},
    {video::Copy320x200Linear, 0x410E, false, 128000}, {video::Copy320x200Banked, 0x010E, false, 128000},
    {video::Copy640x200Linear, 0x4111, true, 256000},  {video::Copy640x200Banked, 0x0111, true, 256000},
};

void BM_Copy(benchmark::State& state) {
  const Layout& l = kLayouts[state.range(0)];
  Pc pc;
  video::SetVbeMode(l.mode);
  if (l.lineDouble) video::LineDouble();
  for (auto _ : state) {
    l.copy();
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * l.bytes);
}
BENCHMARK(BM_Copy)
    ->ArgName("routine")
    ->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Arg(5)->Arg(6)->Arg(7)
    ->Unit(benchmark::kNanosecond);
// 0 Copy320x240Linear  1 Copy320x240Banked  2 Copy640x240Linear  3 Copy640x240Banked
// 4 Copy320x200Linear  5 Copy320x200Banked  6 Copy640x200Linear  7 Copy640x200Banked

void BM_Memcpy(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(state.range(0));
  std::vector<uint8_t> from(bytes, 1), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_Memcpy)->ArgName("bytes")->Arg(128000)->Arg(153600)->Arg(256000)->Arg(307200);

// The monitor's picture of a mode: video memory decoded to RGB, scan line by scan line.
void BM_ScanOut(benchmark::State& state) {
  Pc pc;
  const uint16_t mode = static_cast<uint16_t>(state.range(0));
  video::SetVbeMode(mode);
  if (state.range(1)) video::LineDouble();
  platform::Picture p;
  for (auto _ : state) {
    platform::ScanOut(pc.m.vga(), p);
    benchmark::DoNotOptimize(p.rgb.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(p.rgb.size()));
}
BENCHMARK(BM_ScanOut)
    ->ArgNames({"mode", "linedouble"})
    ->Args({0x410E, 0})   // 320x200: 320x400 picture
    ->Args({0x4135, 0})   // 320x240: 320x480
    ->Args({0x4111, 1})   // 640x480 line doubled
    ->Args({0x4111, 0});  // 640x480

// What the memcpy beside the scan-out moves: the picture's RGB bytes.
BENCHMARK(BM_Memcpy)->Arg(320 * 400 * 3)->Arg(640 * 480 * 3);

}  // namespace

// The eight copy routines and the scan-out, per frame, each beside a memcpy of
// the bytes it writes. Banked routines include the bank switches through the
// virtual PC's BIOS (and the card's window sync).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "framework/work_arena.h"
#include "platform/machine.h"
#include "platform/vga/scanout.h"
#include "platform/vga/vga.h"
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

void BM_Copy(benchmark::State& state, int layout) {
  const Layout& l = kLayouts[layout];
  Pc pc;
  video::SetVbeMode(l.mode);
  if (l.lineDouble) video::LineDouble();
  for (auto _ : state) {
    l.copy();
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * l.bytes);
}
BENCHMARK_CAPTURE(BM_Copy, Copy320x240Linear, 0);
BENCHMARK_CAPTURE(BM_Copy, Copy320x240Banked, 1);
BENCHMARK_CAPTURE(BM_Copy, Copy640x240Linear, 2);
BENCHMARK_CAPTURE(BM_Copy, Copy640x240Banked, 3);
BENCHMARK_CAPTURE(BM_Copy, Copy320x200Linear, 4);
BENCHMARK_CAPTURE(BM_Copy, Copy320x200Banked, 5);
BENCHMARK_CAPTURE(BM_Copy, Copy640x200Linear, 6);
BENCHMARK_CAPTURE(BM_Copy, Copy640x200Banked, 7);

void BM_VideoMemcpy(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(state.range(0));
  std::vector<uint8_t> from(bytes, 1), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_VideoMemcpy)->ArgName("bytes")->Arg(128000)->Arg(153600)->Arg(256000)->Arg(307200);

// The monitor's picture of a mode: video memory decoded to RGB, scan line by scan line.
void BM_ScanOut(benchmark::State& state, uint16_t mode, bool lineDouble) {
  Pc pc;
  video::SetVbeMode(mode);
  if (lineDouble) video::LineDouble();
  platform::Picture p;
  for (auto _ : state) {
    platform::ScanOut(pc.m.vga(), p);
    benchmark::DoNotOptimize(p.rgb.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(p.rgb.size()));
}
BENCHMARK_CAPTURE(BM_ScanOut, 320x200_as_320x400, 0x410E, false);
BENCHMARK_CAPTURE(BM_ScanOut, 320x240_as_320x480, 0x4135, false);
BENCHMARK_CAPTURE(BM_ScanOut, 640x480_line_doubled, 0x4111, true);
BENCHMARK_CAPTURE(BM_ScanOut, 640x480, 0x4111, false);

// What the memcpy beside the scan-out moves: the picture's RGB bytes.
BENCHMARK(BM_VideoMemcpy)->Arg(320 * 400 * 3)->Arg(320 * 480 * 3)->Arg(640 * 480 * 3);

}  // namespace

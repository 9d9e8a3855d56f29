// The two floors as benchmarks of their own, for the table beside the part
// frames; their ratio counters read about 1 for their own floor.
#include <cstring>
#include <vector>

#include "floors.h"

namespace {

void Floor_Memcpy153600(benchmark::State& state) {
  std::vector<uint8_t> from(153600, 1), to(153600);
  bench::FrameRatios ratios;
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::ClobberMemory();
  }
  ratios.Report(state);
}
BENCHMARK(Floor_Memcpy153600)->Unit(benchmark::kMicrosecond);

void Floor_Gather64000(benchmark::State& state) {
  bench::GatherFloor gather;
  bench::FrameRatios ratios;
  for (auto _ : state) gather.Run();
  ratios.Report(state);
}
BENCHMARK(Floor_Gather64000)->Unit(benchmark::kMicrosecond);

}  // namespace

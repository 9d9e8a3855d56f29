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
  std::vector<uint16_t> texture(65536), index(64000), out(64000);
  uint32_t x = 7;
  for (auto& t : texture) t = static_cast<uint16_t>((x = x * 1103515245u + 12345u) >> 16);
  for (auto& i : index) i = static_cast<uint16_t>((x = x * 1103515245u + 12345u) >> 16);
  bench::FrameRatios ratios;
  for (auto _ : state) {
    for (size_t p = 0; p < index.size(); ++p) out[p] = texture[index[p]];
    benchmark::ClobberMemory();
  }
  ratios.Report(state);
}
BENCHMARK(Floor_Gather64000)->Unit(benchmark::kMicrosecond);

}  // namespace

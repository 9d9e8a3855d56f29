// The two floors every part's frame is measured against, taken in the same
// process as the frame itself (the machine's speed swings from run to run, so
// only ratios within one run compare):
//   memcpy: one copy of a 320x240 picture, 153,600 bytes;
//   gather: 64,000 reads of random texels from a 128 KB texture, written out
//           in order (a layer's texel reads without anything else).
// FrameRatios adds a frame benchmark's time per iteration over each floor.
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

namespace bench {

struct Floors {
  double memcpySeconds = 0;
  double gatherSeconds = 0;
};

// The median of `rounds` timed runs of `work`, after a few untimed ones.
template <typename Work>
double MedianSeconds(int rounds, Work&& work) {
  using Clock = std::chrono::steady_clock;
  for (int i = 0; i < 5; ++i) work();
  std::vector<double> t(static_cast<size_t>(rounds));
  for (auto& s : t) {
    const auto t0 = Clock::now();
    work();
    s = std::chrono::duration<double>(Clock::now() - t0).count();
  }
  std::nth_element(t.begin(), t.begin() + rounds / 2, t.end());
  return t[static_cast<size_t>(rounds / 2)];
}

// Measured once per process, on first use, with buffers of their own.
inline const Floors& MeasuredFloors() {
  static const Floors floors = [] {
    Floors f;
    constexpr size_t kPictureBytes = 153600;
    std::vector<uint8_t> from(kPictureBytes, 1), to(kPictureBytes);
    f.memcpySeconds = MedianSeconds(401, [&] {
      std::memcpy(to.data(), from.data(), kPictureBytes);
      benchmark::ClobberMemory();
    });
    constexpr size_t kTexels = 65536, kReads = 64000;
    std::vector<uint16_t> texture(kTexels), index(kReads), out(kReads);
    uint32_t x = 1;
    for (auto& t : texture) t = static_cast<uint16_t>((x = x * 1103515245u + 12345u) >> 16);
    for (auto& i : index) i = static_cast<uint16_t>((x = x * 1103515245u + 12345u) >> 16);
    f.gatherSeconds = MedianSeconds(201, [&] {
      for (size_t p = 0; p < kReads; ++p) out[p] = texture[index[p]];
      benchmark::ClobberMemory();
    });
    return f;
  }();
  return floors;
}

// Counters x_memcpy and x_gather: a frame benchmark's wall time per
// iteration over each floor. Start it right before the benchmark's loop and
// Report right after:
//   bench::FrameRatios ratios;
//   for (auto _ : state) ...;
//   ratios.Report(state);
class FrameRatios {
 public:
  FrameRatios() : floors_(MeasuredFloors()), start_(std::chrono::steady_clock::now()) {}
  void Report(benchmark::State& state) const {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const double perIteration = seconds / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["x_memcpy"] = perIteration / floors_.memcpySeconds;
    state.counters["x_gather"] = perIteration / floors_.gatherSeconds;
  }

 private:
  const Floors& floors_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace bench

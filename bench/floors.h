// The two floors every part's frame is measured against, taken in the same
// process as the frame itself, right after it (the machine's speed swings from run to run, so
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

// The gather floor's buffers in one block: the texture, then the indices,
// then the output placed 3 KB off the indices modulo 4 KB. (Two page-aligned
// buffers put every store on the same 4 KB offset as the next index read,
// and the CPU then holds the read back as if it depended on the store:
// twice the time, from placement alone.)
class GatherFloor {
 public:
  static constexpr size_t kTexels = 65536, kReads = 64000;
  GatherFloor() : block_(kTexels + kReads + 1536 + kReads) {
    uint32_t x = 1;
    for (size_t i = 0; i < kTexels; ++i) block_[i] = static_cast<uint16_t>((x = x * 1103515245u + 12345u) >> 16);
    for (size_t i = 0; i < kReads; ++i) block_[kTexels + i] = static_cast<uint16_t>((x = x * 1103515245u + 12345u) >> 16);
  }
  void Run() {
    const uint16_t* texture = block_.data();
    const uint16_t* index = texture + kTexels;
    uint16_t* out = block_.data() + kTexels + kReads + 1536;
    for (size_t p = 0; p < kReads; ++p) out[p] = texture[index[p]];
    benchmark::ClobberMemory();
  }

 private:
  std::vector<uint16_t> block_;
};

// Measured right when asked: a frame benchmark asks as it ends, so that the
// floors and the frame share the machine's state of the moment (its speed
// swings over a run).
inline Floors MeasureFloors() {
  Floors f;
  constexpr size_t kPictureBytes = 153600;
  static std::vector<uint8_t> from(kPictureBytes, 1), to(kPictureBytes);
  f.memcpySeconds = MedianSeconds(201, [&] {
    std::memcpy(to.data(), from.data(), kPictureBytes);
    benchmark::ClobberMemory();
  });
  static GatherFloor gather;
  f.gatherSeconds = MedianSeconds(101, [&] { gather.Run(); });
  return f;
}

// Counters x_memcpy and x_gather: a frame benchmark's wall time per
// iteration over each floor. Start it right before the benchmark's loop and
// Report right after:
//   bench::FrameRatios ratios;
//   for (auto _ : state) ...;
//   ratios.Report(state);
class FrameRatios {
 public:
  FrameRatios() : start_(std::chrono::steady_clock::now()) {}
  void Report(benchmark::State& state) const {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const double perIteration = seconds / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    const Floors floors = MeasureFloors();
    state.counters["x_memcpy"] = perIteration / floors.memcpySeconds;
    state.counters["x_gather"] = perIteration / floors.gatherSeconds;
  }

 private:
  std::chrono::steady_clock::time_point start_;
};

}  // namespace bench

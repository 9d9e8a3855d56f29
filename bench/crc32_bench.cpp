// The frame log's CRC-32 of one FrameBuffer (153,600 bytes), by each of its
// forms (the 16-bit tables laid out first) and by zlib's, which the native
// program's log uses.
#include <benchmark/benchmark.h>

#include <vector>

#include "forms.h"
#include "framework/crc32.h"
#include "host/zlib_crc32.h"

namespace {

constexpr size_t kFrameBytes = 153600;

const std::vector<uint8_t>& Frame() {
  static const std::vector<uint8_t> frame = [] {
    std::vector<uint8_t> v(kFrameBytes);
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
    return v;
  }();
  return frame;
}

void Crc32Using(benchmark::State& state, framework::Crc32Form* crc32) {
  static std::vector<uint32_t> wide(framework::kCrc32WideTableBytes / 4);
  framework::UseCrc32WideTables(wide.data());
  for (auto _ : state) benchmark::DoNotOptimize(crc32(Frame().data(), kFrameBytes));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFrameBytes));
  framework::UseCrc32WideTables(nullptr);
}

const bool kCrc32Forms = formbench::RegisterForms("Crc32", framework::Crc32Forms(), Crc32Using);

void BM_Crc32Zlib(benchmark::State& state) { Crc32Using(state, host::ZlibCrc32); }
BENCHMARK(BM_Crc32Zlib)->Unit(benchmark::kMicrosecond);

}  // namespace

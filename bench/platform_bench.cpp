// How fast the virtual PC delivers interrupts: a timer at a short period and a
// handler that acknowledges and returns, as the player's between-tick interrupt does.
#include <benchmark/benchmark.h>

#include "platform/machine.h"

namespace {

void BM_TimerInterruptDelivery(benchmark::State& state) {
  platform::Machine m;
  const auto period = static_cast<uint16_t>(state.range(0));
  uint64_t handled = 0;
  m.SetVector(8, m.RegisterCode([&] {
    ++handled;
    m.Out8(0x20, 0x20);  // end of interrupt
  }));
  m.Out8(0x43, 0x34);
  m.Out8(0x40, static_cast<uint8_t>(period));
  m.Out8(0x40, static_cast<uint8_t>(period >> 8));
  for (auto _ : state) m.Spend(platform::kPitHz / 100);  // 10 ms of machine time
  state.counters["interrupts/s"] = benchmark::Counter(static_cast<double>(handled), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TimerInterruptDelivery)->Arg(100)->Arg(23868)->Arg(0);  // 0 = 65536 counts

void BM_PortAccess(benchmark::State& state) {
  platform::Machine m;
  for (auto _ : state) benchmark::DoNotOptimize(m.In8(0x3DA));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PortAccess);

}  // namespace

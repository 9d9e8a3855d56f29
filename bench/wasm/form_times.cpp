// The wasm builds' forms timed on node (Google Benchmark has no wasm build
// here): every form that this build runs of the title tunnel, the tunnel
// layers (the parts' four stacks), the flower tunnel and the CRC-32 of a
// frame, on the program's own precalculated tables. Each figure is the best
// of five runs of 300 calls, in microseconds a call; the machine's load moves
// them, so only figures of one run compare.
//   node build/web-tests/form_times.js
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "framework/crc32.h"
#include "framework/work_arena.h"
#include "parts/tunnel_parts.h"
#include "precalc/layers.h"
#include "support/arena.h"

namespace {

template <class Call>
double Microseconds(Call call) {
  using Clock = std::chrono::steady_clock;
  call();
  double best = 1e30;
  for (int run = 0; run < 5; ++run) {
    const auto start = Clock::now();
    for (int i = 0; i < 300; ++i) call();
    best = std::min(best, std::chrono::duration<double, std::micro>(Clock::now() - start).count() / 300);
  }
  return best;
}

template <class Fn, class Call>
void TimeForms(const char* loop, framework::Forms<Fn> forms, Call call) {
  for (const framework::Form<Fn>& form : forms) {
    if (!framework::Runs(form.tier)) continue;
    std::printf("%-28s %-26s %8.1f us\n", loop, form.name, Microseconds([&] { call(form.run); }));
  }
}

}  // namespace

int main() {
  static support::ArenaBlock block;
  block.Use();
  support::PrecalcForTunnels();
  framework::WorkArena& a = framework::gArena;
  precalc::PhaseU = 37;
  precalc::PhaseV = 101;
  TimeForms("title tunnel", parts::TitleTunnelForms(), [&](parts::TitleTunnelLoop* draw) { draw(a.FrameBuffer); });
  const uint16_t* map = a.LargeTunnelMap + 640 * 10 + 20;
  const struct {
    const char* name;
    precalc::LayerStack stack;
  } stacks[] = {
      {"layers: scrolled added", {.addedMap = map, .addedTexture = a.MarbleTexture}},
      {"layers: twin (two)",
       {.drawnMap = map, .drawnTexture = a.TealMarbleTexture, .addedMap = map + 30, .addedTexture = a.NebulaTexture}},
      {"layers: stacked (three)",
       {.drawnMap = map,
        .drawnTexture = a.MarbleTexture,
        .addedMap = map + 30,
        .addedTexture = a.NebulaTexture,
        .mixedMap = map + 640,
        .mixedTexture = a.MixTexture}},
      {"layers: word (halved)", {.drawnMap = map, .drawnTexture = a.MixTexture, .halved = true}},
  };
  for (const auto& s : stacks)
    TimeForms(s.name, precalc::LayerForms(), [&](precalc::LayerLoop* draw) { draw(s.stack); });
  TimeForms("flower tunnel", parts::FlowerTunnelForms(), [&](parts::FlowerTunnelLoop* draw) {
    draw(a.FrameBuffer, a.FlowerTable, reinterpret_cast<const uint8_t*>(a.NebulaTexture), 100, 50, 516);
  });
  static volatile uint32_t crc;
  TimeForms("CRC-32 of 153,600 bytes", framework::Crc32Forms(),
            [&](framework::Crc32Form* run) { crc = run(a.FrameBuffer, 153600); });
  return 0;
}

// Nanoseconds per SequencerTick with 14 busy channels: every row has a note,
// a volume-column command and an effect on each channel, instruments with
// volume and panning envelopes. Speed 1 reads a row on every tick; speed 6
// is the usual mix of row ticks and in-between ticks.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "../tests/support/mxm_builder.h"
#include "music/music.h"
#include "music/player.h"
#include "platform/machine.h"

namespace {

using namespace mxmtest;

constexpr uint32_t kWorkArea = 0x200000;
constexpr uint32_t kModuleAt = 0x300000;

// Bit 0 of flags also picks the period limits, so the two flag values run with different ranges:
// -8000 to 16000 when set, 50 to 90000 when clear.
Module BusySong(uint8_t speed, uint8_t flags) {
  Module m;
  m.channels = 14;
  m.speed = speed;
  m.flags = flags;
  m.lowestPeriod = flags & 1 ? -8000 : 50;
  m.highestPeriod = flags & 1 ? 16000 : 90000;
  for (int i = 0; i < 4; ++i) {
    // Each instrument starts 4096 further on, which ties the loop's count of four to the 4 * 4096
    // bytes in samples8 and to the instrument numbers 1 to 4 in the pattern.
    Instrument ins = Instrument::Simple(static_cast<uint32_t>(i) * 4096, 4000, 56, 100);
    ins.fadeout = 0x200;
    ins.volume = Envelope{{{6, 10}, {10, 64}, {20, 40}, {30, 50}, {0, 20}}, 2, 1, 3};
    ins.panning = Envelope{{{8, 10}, {8, 50}, {0, 32}}};
    m.instruments.push_back(ins);
  }
  m.samples8.assign(4 * 4096, 0);
  static const uint8_t kEffects[] = {0x00, 0x03, 0x05, 0x06, 0x0A, 0x11, 0x19, 0x1B, 0x21, 0x2E, 0x2F, 0x0C};
  static const uint8_t kVolumes[] = {0x30, 0x62, 0x74, 0xD2, 0xE3, 0xF2, 0x83, 0x95, 0xC8};
  Pattern p(64);
  for (uint32_t r = 0; r < 64; ++r)
    for (uint8_t c = 0; c < 14; ++c) {
      // k numbers the cells row by row and drives each choice below. Cell 4 first gets note 28,
      // then 97 in its place; cell 14 gets only 97; cell 2 gets neither.
      const uint32_t k = r * 14 + c;
      Ev e(c);
      if (k % 3 != 2) e.Note(static_cast<uint8_t>(24 + k % 48), static_cast<uint8_t>(1 + k % 4));
      if (k % 5 == 4) e.Note(97);
      e.Vol(kVolumes[k % sizeof kVolumes]);
      // A row adds 14 to k, so a channel moves two places through the twelve effects and meets six
      // of them, while it meets all nine volume commands.
      e.Fx(kEffects[k % sizeof kEffects], static_cast<uint8_t>(0x11 + k % 0x40));
      p.At(r, e);
    }
  m.patterns = {p};
  m.orders = {0, 0, 0, 0};
  return m;
}

// The machine and its scope come first because the module is copied into that machine's memory.
void RunTicks(benchmark::State& state, uint8_t speed, uint8_t flags) {
  platform::Machine machine;
  platform::ScopedMachine scope(machine);
  Module m = BusySong(speed, flags);
  const std::vector<uint8_t> file = m.Build();
  char why[music::kWhyBytes];
  // A rejected module ends the run here, with the checker's text as the error, before anything is
  // loaded.
  if (!music::CheckModule(file.data(), static_cast<uint32_t>(file.size()), why, sizeof why)) {
    state.SkipWithError(why);
    return;
  }
  std::memcpy(machine.Ptr(kModuleAt), file.data(), file.size());
  music::LoadModule(kWorkArea, 65536, kModuleAt, 0);
  music::StartMusic(0);
  music::Player().voiceCount = 14;
  // Nothing is reset between iterations, so each tick continues the song from the last.
  for (auto _ : state) {
    music::SequencerTick();
    benchmark::ClobberMemory();
  }
  music::StopMusic();
  // One item is one tick.
  state.SetItemsProcessed(state.iterations());
}

void BM_SequencerTickSpeed1Linear(benchmark::State& s) { RunTicks(s, 1, 0x01); }
void BM_SequencerTickSpeed6Linear(benchmark::State& s) { RunTicks(s, 6, 0x01); }
void BM_SequencerTickSpeed1Period(benchmark::State& s) { RunTicks(s, 1, 0x00); }
void BM_SequencerTickSpeed6Period(benchmark::State& s) { RunTicks(s, 6, 0x00); }

BENCHMARK(BM_SequencerTickSpeed1Linear);
BENCHMARK(BM_SequencerTickSpeed6Linear);
BENCHMARK(BM_SequencerTickSpeed1Period);
BENCHMARK(BM_SequencerTickSpeed6Period);

}  // namespace

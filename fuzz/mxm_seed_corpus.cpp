// Writes the seed corpus of the module fuzzer: small valid songs that reach
// every command, both pitch modes, envelopes and pattern breaks.
#include <cstdio>
#include <string>
#include <vector>

#include "support/mxm_builder.h"

namespace {

using namespace mxmtest;

// The instrument with envelopes on volume and panning, a fadeout and a second sample beside the
// one from Simple.
Instrument Enveloped() {
  Instrument i = Instrument::Simple(0, 200, 50, 100);
  i.samples.push_back(Sample{100, 110, 160, 0x04 | 0x08, 64, 200, 0x0180});
  // Entries 48 to 95 of the note map lead to index 1, so the note played decides which sample
  // sounds.
  for (int n = 48; n < 96; ++n) i.map[n] = 1;
  i.fadeout = 0x0400;
  i.volume = Envelope{{{3, 0}, {5, 64}, {4, 20}, {6, 40}, {0, 10}}, 2, 1, 3};
  i.panning = Envelope{{{4, 0}, {4, 64}, {0, 32}}};
  return i;
}

Module EveryCommand(uint8_t flags) {
  Module m;
  m.channels = 6;
  m.flags = flags;
  m.speed = 3;
  m.tempo = 140;
  m.lowestPeriod = flags & 1 ? -4000 : 100;
  m.highestPeriod = flags & 1 ? 12000 : 60000;
  m.instruments = {Enveloped(), Instrument::Simple(200, 50)};
  m.samples8.assign(200, 7);
  m.samples16.assign(64, 300);
  Pattern p(64);
  uint8_t effect = 0;
  for (uint32_t r = 0; r < 64; ++r) {
    const uint8_t ch = static_cast<uint8_t>(r % 6);
    Ev e(ch);
    if (r % 3 == 0) e.Note(static_cast<uint8_t>(1 + (r * 7) % 96), static_cast<uint8_t>(1 + r % 2));
    if (r % 2 == 0) e.Vol(static_cast<uint8_t>(r * 37));
    // Rows 0 to 49 carry the numbers 0x00 to 0x33 without these two: row 13 moves on from 0x0D to
    // 0x0E, row 49 from 0x32 to 0x33, and row 50 starts again at 0.
    if (effect == 0x0D || effect == 0x32) ++effect;  // breaks and delays come at the end
    e.Fx(effect, static_cast<uint8_t>(r * 29 + 3));
    effect = static_cast<uint8_t>((effect + 1) % 0x34);
    p.At(r, e);
    // Rows 5 and 35 already hold an event for channel 5, so the test on ch keeps a second one out
    // of them.
    if (r % 5 == 0 && ch < 5) p.At(r, Ev(5).Note(97));
  }
  p.events[62] = {Ev(0).Fx(0x32, 2)};
  p.events[63] = {Ev(1).Fx(0x0D, 0x05)};
  // Read as 153 or as the digits 99, this break names a row beyond the 64 of the pattern played
  // next.
  m.patterns = {p, Pattern(16).At(4, Ev(0).Note(49, 1).Fx(0x0D, 0x99))};
  m.orders = {0, 1, 0};
  m.restart = 1;
  return m;
}

Module Tiny() {
  Module m;
  m.channels = 1;
  m.instruments = {Instrument::Simple(0, 4)};
  m.samples8 = {1, 2, 3, 4};
  m.patterns = {Pattern(2).At(0, Ev(0).Note(49, 1))};
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mxm_seed_corpus DIR\n");
    return 2;
  }
  // The second song leaves flag bit 0 clear, which gives it the other set of period limits in
  // EveryCommand.
  std::vector<std::pair<std::string, Module>> seeds = {
      {"every_command_linear.mxm", EveryCommand(0x01)},
      {"every_command_period.mxm", EveryCommand(0x00 | 0x02)},
      {"every_command_delta.mxm", EveryCommand(0x01 | 0x04)},
      {"tiny.mxm", Tiny()},
  };
  for (auto& [name, module] : seeds) {
    const std::vector<uint8_t> bytes = module.Build();
    const std::string path = std::string(argv[1]) + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    // A file that does not open is not written to, and a short write counts as a failure; songs
    // already written stay.
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
      std::fprintf(stderr, "mxm_seed_corpus: cannot write %s\n", path.c_str());
      return 1;
    }
    std::fclose(f);
  }
  return 0;
}

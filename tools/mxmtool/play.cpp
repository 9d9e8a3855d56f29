// mxmtool play: a module through the demo's own player, card driver and
// emulated GF1, on a virtual PC with the player's timer interrupt, to the
// sound device or to a WAV file.
#include <CLI/CLI.hpp>
#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "command.h"
#include "host/command_line.h"
#include "host/interrupt.h"
#include "host/sound.h"
#include "music/music.h"
#include "music/mxm_format.h"
#include "music/player.h"
#include "platform/gf1/gf1.h"
#include "platform/machine.h"

namespace {

constexpr uint16_t kPort = 0x240;
constexpr uint32_t kWorkArea = 0x100000;  // linear: the player's record
constexpr uint32_t kModuleAt = 0x200000;  // linear: the module, loaded whole
constexpr double kStep = 0.01;            // virtual seconds between pumps
constexpr double kLongest = 3600;         // seconds, for a song that never comes back

// The player sends a row's notes to the card on the tick after the one that
// read it: the music is heard from the second tick on. The card's output
// before that (the upload's silence, the first tick) is dropped there.
host::Sound* gSkipping = nullptr;
platform::Clock gMusicStart = 0;
int gTicks = 0;

void DropUpToTheFirstNotes() {
  if (++gTicks < 2) return;
  gMusicStart = platform::Current().Now();
  gSkipping->Skip(gMusicStart);
  music::gTickObserver = nullptr;
}

// The card as software that played the song before leaves it: holding the
// song's samples, with the three values the driver's upload looks for, so
// that the driver skips its byte-by-byte upload through the ports (most of
// the start-up's work). The machine time of that upload passes all the same,
// block by block with interrupts held as the driver holds them, and the card
// is left as the upload leaves it: the WAV is the same to the last bit.
// Returns false when the module is no MXM module.
bool LoadWithCardHoldingTheSamples(platform::Machine& m, platform::Gf1& card, uint32_t memoryBytes) {
  // A load without a card decodes the samples in place and touches no port.
  if (music::LoadModule(kWorkArea, 65536, kModuleAt, 0) != 1) return false;
  music::MxmHeader h;
  std::memcpy(&h, m.Ptr(kModuleAt), sizeof h);
  const uint32_t blocks = (h.sampleBytes8 + 2 * h.sampleWords16) / 16;  // a remainder stays behind, as in the upload
  if (blocks == 0) return music::LoadModule(kWorkArea, 65536, kModuleAt, kPort) == 1;
  card.LoadMemory(0, m.Ptr(kModuleAt + h.sampleOffset), blocks * 16);
  auto out8 = [&](uint16_t offset, uint8_t v) { card.Out8(static_cast<uint16_t>(kPort + offset), v); };
  auto address = [&](uint32_t a) {  // the card's memory address registers, as the upload sets them
    out8(0x103, 0x44);
    out8(0x105, static_cast<uint8_t>(a >> 16));
    out8(0x103, 0x43);
    card.Out16(kPort + 0x104, static_cast<uint16_t>(a));
  };
  const uint8_t voice = card.In8(kPort + 0x102);
  const uint32_t marker = memoryBytes - 1;  // read 0x2A there once, then put back
  const uint8_t kept = card.Peek(marker);
  address(marker);
  out8(0x107, 0x2A);
  out8(0x102, 0x1E);
  out8(0x103, 0x45);
  const platform::Clock t0 = m.Now();
  const bool loaded = music::LoadModule(kWorkArea, 65536, kModuleAt, kPort) == 1;  // reads the three values
  card.LoadMemory(marker, &kept, 1);
  address(blocks * 16 - 1);
  out8(0x102, voice);
  // The upload's time: one read of the first value, then per block 35 port
  // accesses with interrupts held (an interrupt due comes at the block's end).
  const platform::Clock spent = m.Now() - t0, upload = 1 + 35;
  for (uint32_t b = 0; b < blocks; ++b) {
    const uint32_t flags = m.SaveFlags();
    m.Cli();
    m.Spend(b == 0 ? (upload > spent ? upload - spent : 0) : 35);
    m.RestoreFlags(flags);
  }
  return loaded;
}

int Play(int argc, char** argv) {
  std::string file, wav;
  double seconds = 0;
  uint32_t startOrder = 0, memoryKb = 1024;
  bool leadIn = false;
  CLI::App app{"Plays a module through the demo's player and the emulated UltraSound card.\n"
               "Without --seconds it plays until the song loops."};
  app.name("mxmtool play");
  app.footer(mxmtool::kExitCodesHelp);
  app.add_option("FILE", file, "The MXM module")->required();
  app.add_option("--wav", wav, "Write a WAV file (16-bit stereo at the card's rate) instead of playing")
      ->type_name("OUT")->check(host::NotEmpty("a file"));
  app.add_option("--seconds", seconds, "Play this long, counted from the music's start")
      ->type_name("N")->check(host::NumberAbove(0, 86400));
  app.add_option("--start-order", startOrder, "Start at this song position")
      ->type_name("K")->check(host::Number(0, 4294967295.0, true));
  app.add_option("--gus-memory", memoryKb, "The card's sample memory in KB")
      ->type_name("KB")->check(CLI::IsMember({256u, 512u, 1024u}))->capture_default_str();
  app.add_flag("--lead-in", leadIn,
               "Keep what the card plays before the music: the silence of the sample upload and of the player's first tick");
  if (const int code = host::ParseCommandLine(app, argc, argv, "mxmtool play"); code >= 0) return code;
  if (!wav.empty() && !mxmtool::CheckOutput("play", wav, "--wav", file)) return mxmtool::kExitUsage;

  std::vector<uint8_t> data;
  if (!mxmtool::ReadInput("play", file, data)) return mxmtool::kExitInput;
  char why[music::kWhyBytes];
  if (!music::CheckModule(data.data(), static_cast<uint32_t>(data.size()), why, sizeof why)) {
    std::fprintf(stderr, "mxmtool play: %s: %s\n", file.c_str(), why);
    return mxmtool::kExitInput;
  }
  music::MxmHeader header;
  std::memcpy(&header, data.data(), sizeof header);  // the check has seen it whole
  if (startOrder >= header.songLength) {
    std::fprintf(stderr, "mxmtool play: the song has %u positions (--start-order 0 to %u)\n", header.songLength,
                 header.songLength - 1u);
    return mxmtool::kExitUsage;
  }
  host::CatchInterrupts();

  platform::MachineConfig cfg;
  cfg.ramBytes = kModuleAt + static_cast<uint32_t>(data.size()) + 4096;  // no more than the player uses
  platform::Machine m(cfg);
  platform::ScopedMachine scope(m);
  host::Sound sound(m, kPort, memoryKb);
  std::string error;
  if (!wav.empty() ? !sound.OpenWav(wav, error) : !sound.OpenDevice(error)) {
    std::fprintf(stderr, "mxmtool play: %s%s\n", error.c_str(), wav.empty() ? " (--wav FILE writes a file)" : "");
    return mxmtool::kExitUsage;
  }
  std::copy(data.begin(), data.end(), m.Ptr(kModuleAt));
  if (leadIn ? music::LoadModule(kWorkArea, 65536, kModuleAt, kPort) != 1
             : !LoadWithCardHoldingTheSamples(m, *sound.Card(), memoryKb * 1024)) {
    std::fprintf(stderr, "mxmtool play: %s: not an MXM module\n", file.c_str());
    return mxmtool::kExitInput;
  }
  const music::PlayerState& s = music::Player();
  music::StartMusic(startOrder);
  platform::Clock start = m.Now();
  if (!leadIn) {
    gSkipping = &sound;
    gTicks = 0;
    music::gTickObserver = DropUpToTheFirstNotes;
    while (music::gTickObserver == DropUpToTheFirstNotes) m.Spend(platform::SecondsToClock(0.001));
    start = gMusicStart;
  }
  const bool tty = isatty(STDERR_FILENO) != 0;
  uint32_t lastOrder = startOrder, lastRow = 0;
  double lastShown = -1;
  for (;;) {
    if (host::Interrupted()) {  // the WAV's temporary goes with `sound`
      if (tty) std::fputc('\n', stderr);
      music::StopMusic();
      return host::InterruptedExitCode();
    }
    m.Spend(platform::SecondsToClock(kStep));
    sound.Pump(m.Now());
    const double t = static_cast<double>(m.Now() - start) / platform::kPitHz;
    const uint32_t order = s.order;
    if (t - lastShown >= (tty ? 0.1 : 1.0)) {
      std::fprintf(stderr, "%sorder %3u row %3u  %3d:%04.1f%s", tty ? "\r" : "", order, s.row,
                   static_cast<int>(t) / 60, t - 60 * (static_cast<int>(t) / 60), tty ? "" : "\n");
      lastShown = t;
    }
    // Without a jump command the position only goes back where the song loops.
    const uint32_t row = s.row;
    const bool looped = order < lastOrder || (order == lastOrder && row < lastRow);
    if (seconds > 0 ? t >= seconds : looped || t >= kLongest) break;
    lastOrder = order;
    lastRow = row;
    if (sound.Device().IsOpen())  // in step with the device
      while (static_cast<double>(sound.Device().Queued()) > host::AudioDevice::kLeadSeconds * sound.Device().Rate()) SDL_Delay(5);
  }
  if (tty) std::fputc('\n', stderr);
  music::StopMusic();
  if (sound.Device().IsOpen())
    while (sound.Device().Queued() > 0) SDL_Delay(10);
  if (!sound.Finish(error)) {
    std::fprintf(stderr, "mxmtool play: %s\n", error.c_str());
    return mxmtool::kExitUsage;
  }
  return 0;
}

const mxmtool::Register kPlay{{"play", "play FILE [--wav OUT] [--seconds N] [...]",
                               "play a module through the player and the emulated card", Play}};

}  // namespace

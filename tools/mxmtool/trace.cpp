// mxmtool trace FILE [--ticks N] [--start-order K]: plays a module on a
// virtual PC as the demo does, from the timer interrupt, and prints one JSON
// line per tick, after SequencerTick, with the values each channel leaves
// for the card.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "command.h"
#include "music/music.h"
#include "music/player.h"
#include "platform/services/extender.h"
#include "platform/gf1/gf1.h"
#include "platform/machine.h"

namespace mxmtool {
namespace {

// Plays a module on an emulated machine and writes a JSON line for each observed tick until the
// wanted count is reached. Trace reads and checks the file, copies it into the machine's memory,
// starts the player and then spends machine time in a loop. The player calls PrintTick through
// gTickObserver, so the output comes from the callback and not from the loop. The two share the
// counters below: PrintTick advances gTicksSeen, and the loop watches it to know when to stop.
uint64_t gTicksWanted = 0;
uint64_t gTicksSeen = 0;
FILE* gOut = stdout;

void PrintTick() {
  // Ticks that arrive after the count is reached print nothing, so even if one Spend brings
  // several, there are never more than N lines.
  if (gTicksSeen >= gTicksWanted) return;
  const music::PlayerState& s = music::Player();
  std::fprintf(gOut, "{\"tick\":%llu,\"order\":%u,\"row\":%u,\"t\":%u,\"speed\":%u,\"tickCounts\":%u,\"globalVolume\":%u,\"ch\":[",
               static_cast<unsigned long long>(gTicksSeen), s.order, s.row, s.tick, s.speed, s.tickCounts,
               s.globalVolume);
  // Bounded twice: by the song's own channel count and by the size of the player's channel array.
  for (uint32_t c = 0; c < s.header.channelCount && c < music::kMaxChannels; ++c) {
    const music::ChannelState& ch = s.channels[c];
    std::fprintf(gOut, "%s{\"v\":%u,\"p\":%u,\"f\":%u,\"a\":%u,\"r\":%u,\"n\":%u,\"o\":%d}", c ? "," : "",
                 ch.gusVolume, ch.gusPan, ch.gusFrequency, ch.active, ch.restart, ch.newSample, ch.startOffset);
  }
  std::fprintf(gOut, "]}\n");
  // Raised only after the line is written, so numbering starts at 0 and --ticks 3 prints ticks 0,
  // 1 and 2.
  ++gTicksSeen;
}

bool ParseNumber(const char* text, uint64_t& out) {
  if (*text < '0' || *text > '9') return false;  // no sign, no blank, not empty
  char* end = nullptr;
  // strtoull reports overflow only through errno, which it never clears itself, so a stale value
  // would reject a good number. The end check refuses trailing text: "12x" stops at the x.
  errno = 0;
  out = std::strtoull(text, &end, 10);
  return *end == 0 && errno == 0;
}

int Usage(FILE* to, int code) {
  std::fprintf(to,
               "usage: mxmtool trace FILE [--ticks N] [--start-order K]\n"
               "  plays FILE from the virtual PC's timer interrupt and prints one JSON line per tick:\n"
               "  {\"tick\",\"order\",\"row\",\"t\",\"speed\",\"tickCounts\",\"globalVolume\",\"ch\":[{\"v\",\"p\",\"f\",\"a\",\"r\",\"n\",\"o\"}]}\n"
               "  (v gusVolume, p gusPan, f gusFrequency, a active, r restart, n newSample, o startOffset)\n"
               "  --ticks N        ticks to print (default 1000)\n"
               "  --start-order K  song position to start at (default 0)\n"
               "%s",
               to == stdout ? kExitCodesHelp : "");
  return code;
}

int Trace(int argc, char** argv) {
  const char* path = nullptr;
  uint64_t ticks = 1000, startOrder = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") return Usage(stdout, 0);
    // An option given as the last argument fails the i + 1 test and drops to the final branch,
    // which reports the missing number.
    if ((a == "--ticks" || a == "--start-order") && i + 1 < argc) {
      uint64_t v;
      // The 32-bit limit on the start order keeps the later cast for StartMusic lossless.
      if (!ParseNumber(argv[++i], v) || (a == "--start-order" && v > 0xFFFFFFFFu)) {
        std::fprintf(stderr, "mxmtool trace: %s takes a whole number of 0 or more, not %s\n", a.c_str(), argv[i]);
        return kExitUsage;
      }
      (a == "--ticks" ? ticks : startOrder) = v;
    } else if (!path && a[0] != '-') {
      path = argv[i];
    } else {
      if (a == "--ticks" || a == "--start-order") std::fprintf(stderr, "mxmtool trace: %s needs a number\n", a.c_str());
      else if (a[0] == '-') std::fprintf(stderr, "mxmtool trace: unknown option %s\n", a.c_str());
      else std::fprintf(stderr, "mxmtool trace: one FILE only (%s is a second)\n", a.c_str());
      return Usage(stderr, kExitUsage);
    }
  }
  if (!path) {
    std::fprintf(stderr, "mxmtool trace: no FILE given\n");
    return Usage(stderr, kExitUsage);
  }

  std::vector<uint8_t> file;
  if (!ReadInput("trace", path, file)) return kExitInput;
  char why[music::kWhyBytes];
  if (!music::CheckModule(file.data(), static_cast<uint32_t>(file.size()), why, sizeof why)) {
    std::fprintf(stderr, "mxmtool trace: %s: %s\n", path, why);
    return 1;
  }

  platform::Machine machine;
  platform::ScopedMachine scope(machine);
  uint32_t module = 0, workArea = 0;
  if (!machine.extender().Allocate(static_cast<uint32_t>(file.size()), module) ||
      !machine.extender().Allocate(266240, workArea)) {
    std::fprintf(stderr, "mxmtool trace: %s does not fit the virtual PC's memory\n", path);
    return 1;
  }
  // Allocate yields an address inside the virtual PC; Ptr turns it into a host pointer for the
  // copy.
  std::memcpy(machine.Ptr(module), file.data(), file.size());
  // The card at the demo's port: the driver uploads, resets the voices for
  // the song's channels and takes each tick's requests, as in the demo.
  constexpr uint16_t kPort = 0x240;
  machine.Adopt(std::make_shared<platform::Gf1>(machine, kPort));
  if (music::LoadModule(workArea, 65536, module, kPort) != 1) {
    std::fprintf(stderr, "mxmtool trace: %s: not an MXM module\n", path);
    return 1;
  }
  const music::PlayerState& s = music::Player();
  // The length is known only once the module is loaded. A song of 40 positions accepts 0 to 39.
  if (startOrder >= s.header.songLength) {
    std::fprintf(stderr, "mxmtool trace: the song has %u positions (--start-order 0 to %u)\n", s.header.songLength,
                 s.header.songLength - 1u);
    return kExitUsage;
  }
  music::StartMusic(static_cast<uint32_t>(startOrder));

  // Both counters are set before the observer is installed, since PrintTick relies on them from
  // its first call. With --ticks 0 the loop never runs.
  gTicksWanted = ticks;
  gTicksSeen = 0;
  music::gTickObserver = PrintTick;
  // Standard output that fails ends the trace (named when the command returns).
  while (gTicksSeen < gTicksWanted && !std::ferror(gOut)) machine.Spend(s.tickCounts < 65536 ? s.tickCounts : 65536);
  music::gTickObserver = nullptr;
  music::StopMusic();
  return 0;
}

const Register kTrace{Command{"trace", "trace FILE [--ticks N] [--start-order K]",
                              "play a module on the virtual PC and print each tick's card values as JSON", Trace}};

}  // namespace
}  // namespace mxmtool

// count_i486: the parts' frames (part_frames.cpp) as a 32-bit Linux program,
// for counting their i486 instructions under callgrind (scripts/count-i486).
// Callgrind collects only between a part's hooks and dumps once per part.
//
//   count_i486 [--frames K] PART...
//   count_i486 --list      what it draws: a line each, NAME PIXELS WHAT
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else  // builds without valgrind's headers (scripts/build-dos checks that it builds); counts nothing
#define CALLGRIND_TOGGLE_COLLECT
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(name) (void)(name)
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/crc32.h"
#include "framework/work_arena.h"
#include "i486/part_frames.h"
#include "support/arena.h"

int main(int argc, char** argv) {
  int frames = 8;
  std::vector<std::string> names;
  if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
    bench::ListItems([](const bench::Item& item) { std::printf("%s %d %s\n", item.name, item.pixels, item.what); });
    return 0;
  }
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) frames = std::atoi(argv[++i]);
    else names.emplace_back(argv[i]);
  }
  if (frames < 1 || names.empty()) {
    std::fprintf(stderr, "usage: count_i486 [--frames K] PART... | --list\n");
    return 2;
  }
  static support::ArenaBlock block;
  block.Use(0x200000);
  bench::PrecalcForFrames();
  std::vector<uint8_t> lfb(153600);
  const bench::FrameHooks hooks{[] { CALLGRIND_TOGGLE_COLLECT; }, [] { CALLGRIND_TOGGLE_COLLECT; }};
  for (const auto& name : names) {
    CALLGRIND_ZERO_STATS;
    if (!bench::DrawPartFrames(name.c_str(), frames, hooks, lfb.data())) {
      std::fprintf(stderr, "count_i486: no part %s\n", name.c_str());
      return 2;
    }
    CALLGRIND_DUMP_STATS_AT(("part " + name).c_str());
    std::printf("%s %d %d\n", name.c_str(), frames, bench::PartPixels(name.c_str()));
  }
  // Every form of the CRC-32 against the reference, as this code generation
  // compiles them, on the last picture drawn, with the 16-bit tables and without.
  const auto* fb = framework::gArena.FrameBuffer;
  static uint32_t wide[framework::kCrc32WideTableBytes / 4];
  const uint32_t want = framework::Crc32(fb, 153600);
  for (void* tables : {static_cast<void*>(wide), static_cast<void*>(nullptr)}) {
    framework::UseCrc32WideTables(tables);
    for (const auto& form : framework::Crc32Forms()) {
      if (const uint32_t got = form.run(fb, 153600); got != want) {
        std::fprintf(stderr, "count_i486: the CRC-32 form \"%s\" gives %u, the reference %u\n", form.name, got, want);
        return 1;
      }
    }
  }
  return 0;
}

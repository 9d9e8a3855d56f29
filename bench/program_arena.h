// The program's WorkArena after the whole precalculation, for the benchmarks
// of whole frames. Every call points gArena at it again (another benchmark
// may have pointed it elsewhere in between), so each benchmark runs on the
// arena it set up whatever order the benchmarks run in.
#pragma once
#include <cstdint>
#include <vector>

#include "demo/demo_main.h"
#include "framework/work_arena.h"
#include "parts/dissolve_map.h"
#include "parts/flower_table.h"
#include "parts/relief_light.h"
#include "support/arena.h"

namespace bench {

inline framework::WorkArena& ProgramArena() {
  static support::ArenaBlock block;
  static bool built = false;
  block.Use(0x200000);
  if (!built) {
    for (int cell = 2; cell <= 14; ++cell) framework::PrecalcCell(cell);
    // Cell 15 reads ball.raw from the virtual PC: a ball that masks nothing.
    const std::vector<uint8_t> ball(65536, 1);
    parts::BuildLightMap(ball.data());
    parts::BuildDissolveMap();
    parts::BuildFlowerTable();
    built = true;
  }
  return framework::gArena;
}

}  // namespace bench

// The WorkArena of a test, benchmark or tool: there is no PC to allocate it
// from, so a block of its own is laid out as the program lays out its arena
// and made the running program's arena (framework::gArena).
#pragma once
#include <cstdint>

#include "framework/work_arena.h"

namespace support {

// kWorkArenaBytes bytes, 64-byte aligned, zeroed when made. Each user keeps
// its own block (a static one lives as long as the process).
class ArenaBlock {
 public:
  ArenaBlock();
  // On the caller's kWorkArenaBytes bytes (left as they are), which it keeps:
  // where the block lies against the caches moves a frame's cost by several
  // per cent, so a benchmark keeps its block where it always was.
  explicit ArenaBlock(uint8_t* storage) : data_(storage), owned_(false) {}
  ~ArenaBlock();
  ArenaBlock(const ArenaBlock&) = delete;
  ArenaBlock& operator=(const ArenaBlock&) = delete;

  uint8_t* data() { return data_; }
  // Lays the block out at linear address `linear` and makes it gArena.
  framework::WorkArena& Use(uint32_t linear = 0);
  // Zeroes the first `bytes` bytes.
  void Clear(uint32_t bytes = framework::kWorkArenaBytes);

 private:
  uint8_t* data_;
  bool owned_ = true;
};

// Keeps gArena as it is and puts it back at the end of the scope.
class SavedArena {
 public:
  SavedArena() : saved_(framework::gArena) {}
  ~SavedArena() { framework::gArena = saved_; }
  SavedArena(const SavedArena&) = delete;
  SavedArena& operator=(const SavedArena&) = delete;

 private:
  framework::WorkArena saved_;
};

// The precalculation as the tunnel parts need it, on gArena: the cells up to
// the large maps and the sine table (2 to 10), the dissolve map, the flower table.
void PrecalcForTunnels();

}  // namespace support

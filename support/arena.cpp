/*
 * Gives tools and tests a block of memory laid out as the running program's arena. Use points the
 * global gArena into the block, so the block must outlive that use, and PrecalcForTunnels needs it
 * done first.
 */
#include "support/arena.h"

#include <cstring>
#include <new>

#include "demo/demo_main.h"
#include "parts/dissolve_map.h"
#include "parts/flower_table.h"
#include "precalc/layers.h"

namespace support {

namespace {
constexpr std::align_val_t kAlignment{64};
}

ArenaBlock::ArenaBlock() : data_(static_cast<uint8_t*>(::operator new(framework::kWorkArenaBytes, kAlignment))) {
  Clear();
}

ArenaBlock::~ArenaBlock() {
  // Memory from the aligned new must go back through the delete with the same alignment.
  if (owned_) ::operator delete(data_, kAlignment);
}

framework::WorkArena& ArenaBlock::Use(uint32_t linear) {
  // Copies of another arena's textures (or of this one's before) are not this arena's.
  precalc::UseLayerCopies(nullptr, 0);
  framework::gArena = framework::LayOutWorkArena(data_, linear);
  return framework::gArena;
}

void ArenaBlock::Clear(uint32_t bytes) { std::memset(data_, 0, bytes); }

void PrecalcForTunnels() {
  for (int cell = 2; cell <= 10; ++cell) framework::PrecalcCell(cell);
  parts::BuildDissolveMap();
  parts::BuildFlowerTable();
}

}  // namespace support

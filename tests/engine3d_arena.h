// A WorkArena of its own for the 3D tests: one zeroed block, laid out as the
// program lays it out, with gArena pointing into it for the test's duration.
#pragma once
#include <gtest/gtest.h>

#include <cstring>

#include "framework/work_arena.h"

namespace engine3d_test {

inline uint8_t* ArenaBlock() {
  alignas(64) static uint8_t block[framework::kWorkArenaBytes];
  return block;
}

class ArenaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(ArenaBlock(), 0, framework::kWorkArenaBytes);
    framework::gArena = framework::LayOutWorkArena(ArenaBlock(), 0x200000);
  }
  const framework::WorkArena& arena() const { return framework::gArena; }
};

}  // namespace engine3d_test

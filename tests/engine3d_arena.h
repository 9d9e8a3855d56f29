// A WorkArena of its own for the 3D tests: one zeroed block, laid out as the
// program lays it out, with gArena pointing into it for the test's duration.
#pragma once
#include <gtest/gtest.h>

#include "framework/work_arena.h"
#include "support/arena.h"

namespace engine3d_test {

class ArenaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static support::ArenaBlock block;
    block.Clear();
    block.Use(0x200000);
  }
  const framework::WorkArena& arena() const { return framework::gArena; }
};

}  // namespace engine3d_test

// A whole WorkArena for the picture tests: one block, cleared before every
// test and made the running program's arena for its duration.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "framework/work_arena.h"

namespace precalc_test {

inline uint8_t* ArenaBlock() {
  static std::vector<uint8_t> block(framework::kWorkArenaBytes);
  return block.data();
}

class ArenaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = framework::gArena;
    std::memset(ArenaBlock(), 0, framework::kBuffersTotal);
    framework::gArena = framework::LayOutWorkArena(ArenaBlock(), 0);
  }
  void TearDown() override { framework::gArena = saved_; }

  framework::WorkArena& arena() { return framework::gArena; }

  // Fills n 16-bit words with reproducible noise.
  static void Noise(uint16_t* p, size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint16_t>(rng());
  }

 private:
  framework::WorkArena saved_;
};

}  // namespace precalc_test

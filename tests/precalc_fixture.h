// A whole WorkArena for the picture tests: one block, cleared before every
// test and made the running program's arena for its duration.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>

#include "framework/work_arena.h"
#include "support/arena.h"

namespace precalc_test {

inline support::ArenaBlock& Block() {
  static support::ArenaBlock block;
  return block;
}

class ArenaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_.emplace();
    Block().Clear(framework::kBuffersTotal);
    Block().Use();
  }
  void TearDown() override { saved_.reset(); }

  framework::WorkArena& arena() { return framework::gArena; }

  // Fills n 16-bit words with reproducible noise.
  static void Noise(uint16_t* p, size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint16_t>(rng());
  }

 private:
  std::optional<support::SavedArena> saved_;
};

}  // namespace precalc_test

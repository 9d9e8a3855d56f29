// A virtual PC with a module loaded into its memory and the player started;
// ticks are stepped by hand (no virtual time passes between them).
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "music/music.h"
#include "music/player.h"
#include "platform/machine.h"
#include "support/mxm_builder.h"

namespace mxmtest {

// A copy of a field of the packed player records: the test macros take
// references, which must not bind to unaligned members.
template <class T>
constexpr T V(T value) {
  return value;
}

class PlayerFixture : public ::testing::Test {
 protected:
  static constexpr uint32_t kWorkArea = 0x200000;  // linear
  static constexpr uint32_t kModuleAt = 0x300000;  // linear

  platform::Machine machine;
  platform::ScopedMachine scope{machine};
  std::vector<uint8_t> file;
  bool started = false;

  void TearDown() override {
    if (started) music::StopMusic();
  }

  // Builds, checks, loads; returns LoadModule's result.
  uint32_t Load(Module& m, uint32_t gusPort = 0) {
    file = m.Build();
    std::memcpy(machine.Ptr(kModuleAt), file.data(), file.size());
    char why[music::kWhyBytes];
    EXPECT_TRUE(music::CheckModule(file.data(), static_cast<uint32_t>(file.size()), why, sizeof why)) << why;
    return music::LoadModule(kWorkArea, 65536, kModuleAt, gusPort);
  }
  void Start(Module& m, uint32_t startOrder = 0) {
    ASSERT_EQ(Load(m), 1u);
    music::StartMusic(startOrder);
    started = true;
    S().voiceCount = 14;
  }
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) music::SequencerTick();
  }
  music::PlayerState& S() { return music::Player(); }
  music::ChannelState& Ch(int c) { return music::Player().channels[c]; }
  uint8_t* ModuleBytes() { return machine.Ptr(kModuleAt); }
};

}  // namespace mxmtest

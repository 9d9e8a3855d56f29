// libFuzzer target: a module file as outside input. What CheckModule accepts
// must load and play without reading outside the file. The file is mapped
// into the virtual PC from an exact-size copy, so the sanitizer sees any
// read past its end.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "music/music.h"
#include "music/player.h"
#include "platform/machine.h"

namespace {

constexpr uint32_t kModuleLinear = 0x40000000;  // above the machine's RAM
constexpr uint32_t kWorkArea = 0x200000;
constexpr int kTicks = 3000;

// A fresh machine now and then: every start of the music registers its
// interrupt handler with the machine anew.
platform::Machine& TheMachine() {
  static std::unique_ptr<platform::Machine> machine;
  static int uses = 0;
  if (!machine || ++uses == 5000) {
    platform::SetCurrent(nullptr);
    machine = std::make_unique<platform::Machine>();
    platform::SetCurrent(machine.get());
    uses = 0;
  }
  return *machine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 22)) return 0;
  platform::Machine& machine = TheMachine();
  char why[music::kWhyBytes];
  if (!music::CheckModule(data, static_cast<uint32_t>(size), why, sizeof why)) return 0;

  std::unique_ptr<uint8_t[]> copy(new uint8_t[size]);
  std::memcpy(copy.get(), data, size);
  machine.MapRegion(kModuleLinear, static_cast<uint32_t>(size), copy.get());
  if (music::LoadModule(kWorkArea, 65536, kModuleLinear, 0) == 1) {
    music::StartMusic(0);
    music::Player().voiceCount = 14;
    for (int i = 0; i < kTicks; ++i) music::SequencerTick();
    machine.Spend(4 * 65536);  // a few ticks from the timer interrupt too
    (void)music::MusicClock();
    (void)music::MusicPosition();
    music::StopMusic();
  }
  machine.UnmapRegion(kModuleLinear);
  return 0;
}

// libFuzzer target: a module played through the card. The input is three
// control bytes and the module file:
//   byte 0     the card's memory: 256, 512 or 1024 KB (value % 3); and the
//              renderer the card's own is compared with (value / 3 % 3): none,
//              the frame-by-frame reference, or the voice-by-voice one
//              without the vector unit
//   bytes 1-2  the start order, little-endian (past the song's end restarts it)
// What CheckModule accepts loads with the card at port 240h (the upload
// through the ports), then plays in machine time: the timer interrupt runs the
// driver and the sequencer, the GF1 renders every frame and the host takes
// them. The same run with the other renderer must give the same frames, bit
// for bit. The module lies in an exact-size copy mapped above RAM, so the
// sanitizer sees any read past its end.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "music/gus_driver.h"
#include "music/music.h"
#include "music/player.h"
#include "platform/gf1/gf1.h"
#include "platform/machine.h"

namespace {

constexpr uint16_t kPort = 0x240;
constexpr uint32_t kModuleLinear = 0x40000000;  // above the machine's RAM
constexpr uint32_t kWorkArea = 0x100000;
constexpr uint32_t kControlBytes = 3;
constexpr uint32_t kMemoryKb[] = {256, 512, 1024};
constexpr int kTicks = 300;             // by hand, each followed by half a millisecond of machine time
constexpr double kPlaySeconds = 0.2;    // then on the timer interrupt alone

void TakeAll(platform::Gf1& card, std::vector<int16_t>& out) {
  while (card.Take(out, 4096) > 0) {
  }
}

enum class Renderer { kOwn, kReference, kScalar };

// The card's output of one run, every frame.
std::vector<int16_t> Play(const uint8_t* module, uint32_t bytes, uint32_t memoryKb, uint32_t startOrder,
                          Renderer renderer) {
  platform::MachineConfig cfg;
  cfg.ramBytes = 2u << 20;
  platform::Machine m(cfg);
  platform::ScopedMachine scope(m);
  auto card = std::make_shared<platform::Gf1>(m, kPort, memoryKb);
  card->UseReference(renderer == Renderer::kReference);
  card->UseVectorUnit(renderer != Renderer::kScalar);
  m.Adopt(card);
  std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes]);
  std::memcpy(copy.get(), module, bytes);
  m.MapRegion(kModuleLinear, bytes, copy.get());

  music::ResetPlayer();
  if (music::LoadModule(kWorkArea, 65536, kModuleLinear, kPort) != 1) __builtin_trap();  // CheckModule took it
  music::StartMusic(startOrder);
  std::vector<int16_t> out;
  for (int i = 0; i < kTicks; ++i) {
    music::UpdateVoices();
    music::SequencerTick();
    m.Spend(platform::SecondsToClock(0.0005));
    if (i % 32 == 0) TakeAll(*card, out);
  }
  for (double t = 0; t < kPlaySeconds; t += 0.01) {
    m.Spend(platform::SecondsToClock(0.01));
    TakeAll(*card, out);
  }
  (void)music::MusicClock();
  (void)music::MusicPosition();
  music::StopMusic();
  TakeAll(*card, out);
  m.UnmapRegion(kModuleLinear);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kControlBytes || size > (1u << 20)) return 0;
  const uint32_t memoryKb = kMemoryKb[data[0] % 3];
  const uint32_t startOrder = data[1] | uint32_t{data[2]} << 8;
  const uint8_t* module = data + kControlBytes;
  const uint32_t bytes = static_cast<uint32_t>(size - kControlBytes);
  char why[music::kWhyBytes];
  if (!music::CheckModule(module, bytes, why, sizeof why)) return 0;

  const std::vector<int16_t> own = Play(module, bytes, memoryKb, startOrder, Renderer::kOwn);
  const uint32_t compare = data[0] / 3 % 3;
  if (compare != 0 &&
      own != Play(module, bytes, memoryKb, startOrder, compare == 1 ? Renderer::kReference : Renderer::kScalar))
    __builtin_trap();
  return 0;
}

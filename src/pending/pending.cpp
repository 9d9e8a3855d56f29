// Stand-ins for routines still being built elsewhere. Every definition here is
// weak and sits in a library linked after the core, so the real routine wins
// as soon as it exists; the stand-ins keep the program whole meanwhile.
#include <cstdint>
#include <string>

#include "music/music.h"
#include "parts/parts.h"

#define PENDING __attribute__((weak))

namespace music {
PENDING uint32_t DetectGus(uint32_t) { return 0x240; }
PENDING bool CheckModule(const uint8_t*, uint32_t, std::string&) { return true; }
PENDING uint32_t LoadModule(uint32_t, uint32_t, uint32_t, uint32_t, uint8_t) { return 1; }
PENDING void StartMusic(uint32_t) {}
PENDING void StopMusic() {}
PENDING uint32_t MusicClock() {
  static uint32_t clock = 0;
  return clock += 20000;  // a clock that moves, so frames get paced
}
PENDING uint16_t MusicPosition() { return 0xFF00; }
}  // namespace music

namespace parts {
PENDING void TitleTunnel() {}
PENDING void WordTunnel() {}
PENDING void FlowerTunnel() {}
PENDING void StackedTunnel() {}
PENDING void TorusFlight() {}
PENDING void TwinTunnel() {}
PENDING void Greetings() {}
}  // namespace parts

namespace precalc {
PENDING void BuildTorus(int32_t, int32_t) {}
}  // namespace precalc

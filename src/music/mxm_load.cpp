// Loading a module: the header copy with addresses, delta decoding in place,
// the sample upload and the volume table.
#include <cstring>

#include "music/gus_driver.h"
#include "music/music.h"
#include "music/player.h"
#include "pc/pc.h"

namespace music {

uint32_t gPlayerSlot = 0;

void ResetPlayer() { gPlayerSlot = 0; }

PlayerState& Player() { return *reinterpret_cast<PlayerState*>(pc::Ptr(gPlayerSlot)); }

namespace {

// The card's 16-bit logarithmic volume of a linear volume 0..256: exponent
// 6 + (significant bits) in the top nibble, the bits below the leading one
// as the mantissa.
void BuildVolumeTable(PlayerState& s) {
  // A member of the packed record: written through it, never through a pointer.
  s.volumeTable[0] = 0;
  for (uint32_t i = 1; i <= 255; ++i) {
    uint32_t b = 0;
    while ((i >> b) != 0) ++b;
    s.volumeTable[i] = static_cast<uint16_t>(((6 + b) << 12) | ((i << (13 - b)) & 0xFFF));
  }
  s.volumeTable[256] = 0xEFFF;
}

}  // namespace

uint32_t LoadModule(uint32_t workArea, uint32_t maxCounts, uint32_t module, uint32_t gusPort,
                    uint8_t /*option: passed by callers, not used*/) {
  gPlayerSlot = workArea;
  std::memset(pc::Ptr(workArea), 0, kPlayerAreaBytes);
  PlayerState& s = Player();
  s.maxCounts = maxCounts;
  s.masterVolume = 64;
  s.gusPort = gusPort;

  uint8_t* file = pc::Ptr(module);
  if (std::memcmp(file, "MXM\0", 4) != 0) return 0;

  std::memcpy(&s.header, file, sizeof(MxmHeader));
  for (uint32_t i = 0; i < 128; ++i) s.header.instruments[i] += module;
  for (uint32_t i = 0; i < 256; ++i) s.header.patterns[i] += module;

  // The module's own header says whether its data are still coded; clearing
  // the bit there keeps a second load of the same buffer from decoding again.
  auto* own = reinterpret_cast<MxmHeader*>(file);
  uint8_t* block = file + own->sampleOffset;
  if (own->flags & kFlagDeltaCoded) {
    own->flags = static_cast<uint8_t>(own->flags & ~kFlagDeltaCoded);
    DecodeDeltas(block, own->sampleBytes8, own->sampleWords16);
  }
  UploadSamples(module + own->sampleOffset, own->sampleBytes8 + 2 * own->sampleWords16);

  BuildVolumeTable(s);
  return 1;
}

void SetMasterVolume(uint8_t volume) { Player().masterVolume = volume > 64 ? 64 : volume; }

}  // namespace music

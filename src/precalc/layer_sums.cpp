#include "precalc/layer_sums.h"

#include <cstring>

#include "framework/work_arena.h"
#include "precalc/spread_sums.h"

namespace precalc {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr int kMapWidth = 640;
constexpr uint32_t kTexels = 65536;

// The tables' layout in their memory: the clamp table first, so that the
// i486 loop's base register reaches it with no offset.
constexpr uint32_t kClamp = 0;
constexpr uint32_t kPixelSums = kClamp + 2 * kSpreadSums;
constexpr uint32_t kMarbleSums = kPixelSums + 4 * kTexels;
static_assert(kPixelSums == kLayerPixelSumsOffset && kMarbleSums == kLayerMarbleSumsOffset);
// The marbles' sums twice over: an entry plus the phase word needs no wrap.
constexpr uint32_t kTealSums = kMarbleSums + 2 * 4 * kTexels;
constexpr uint32_t kHalvedMix = kTealSums + 2 * 4 * kTexels;
constexpr uint32_t kRunSums = kHalvedMix + 2 * kTexels;
constexpr uint32_t kFlowerIndices = kRunSums + 4 * kFlowerRunTexels;
static_assert(kFlowerIndices + 2 * kFlowerIndexEntries == kLayerSumTableBytes);

uint8_t* gTables = nullptr;
const uint16_t* gMarble = nullptr;  // the textures the sums were made from
const uint16_t* gTeal = nullptr;
const uint16_t* gMix = nullptr;
const uint8_t* gRun = nullptr;
const uint32_t* gFlowerTable = nullptr;

// The spread texels of s's texture, or null.
const uint32_t* TextureSums(const LayerStack& s) {
  if (!gTables) return nullptr;
  if (s.addedTexture == gMarble) return reinterpret_cast<const uint32_t*>(gTables + kMarbleSums);
  if (s.addedTexture == gTeal) return reinterpret_cast<const uint32_t*>(gTables + kTealSums);
  return nullptr;
}

uint16_t PhaseWord() { return static_cast<uint16_t>(PhaseV << 8 | PhaseU); }

}  // namespace

void UseLayerSumTables(void* memory) {
  gTables = static_cast<uint8_t*>(memory);
  if (!gTables) return;
  const framework::WorkArena& a = framework::gArena;
  gMarble = a.MarbleTexture;
  gTeal = a.TealMarbleTexture;
  gMix = a.MixTexture;
  gRun = reinterpret_cast<const uint8_t*>(a.NebulaTexture);
  gFlowerTable = a.FlowerTable;
  FillSaturatedSums(reinterpret_cast<uint16_t*>(gTables + kClamp));
  uint32_t* pixels = reinterpret_cast<uint32_t*>(gTables + kPixelSums);
  uint32_t* marble = reinterpret_cast<uint32_t*>(gTables + kMarbleSums);
  uint32_t* teal = reinterpret_cast<uint32_t*>(gTables + kTealSums);
  uint16_t* halved = reinterpret_cast<uint16_t*>(gTables + kHalvedMix);
  for (uint32_t t = 0; t < kTexels; ++t) {
    pixels[t] = SpreadPixel(static_cast<uint16_t>(t));
    marble[t] = SpreadPixel(gMarble[t]);
    teal[t] = SpreadPixel(gTeal[t]);
    halved[t] = static_cast<uint16_t>(gMix[t] & 0xF7DEu);
  }
  uint32_t* run = reinterpret_cast<uint32_t*>(gTables + kRunSums);
  for (uint32_t t = 0; t < kFlowerRunTexels; ++t) {
    uint16_t texel;
    std::memcpy(&texel, gRun + 2 * t, sizeof texel);
    run[t] = SpreadPixel(texel);
  }
  uint16_t* indices = reinterpret_cast<uint16_t*>(gTables + kFlowerIndices);
  for (uint32_t e = 0; e < kFlowerIndexEntries; ++e) indices[e] = static_cast<uint16_t>((gFlowerTable[e] & 0x1FFFEu) / 2);
  std::memcpy(marble + kTexels, marble, 4 * kTexels);
  std::memcpy(teal + kTexels, teal, 4 * kTexels);
}

const uint8_t* LayerSumTables() { return gTables; }
const uint16_t* SpreadMarble() { return gTables ? gMarble : nullptr; }
const uint16_t* FlowerIndices(const uint32_t* table) {
  if (!gTables || table != gFlowerTable) return nullptr;
  return reinterpret_cast<const uint16_t*>(gTables + kFlowerIndices);
}

const uint32_t* SpreadRun(const uint8_t* textures) {
  if (!gTables || textures != gRun) return nullptr;
  return reinterpret_cast<const uint32_t*>(gTables + kRunSums);
}

const uint16_t* HalvedTexels(const uint16_t* texture) {
  if (!gTables || texture != gMix) return nullptr;
  return reinterpret_cast<const uint16_t*>(gTables + kHalvedMix);
}

namespace sums {

bool AddScrolledLayer(const LayerStack& s) {
  const uint32_t* texels = TextureSums(s);
  if (!texels) return false;
  const uint16_t* clamp = reinterpret_cast<const uint16_t*>(gTables + kClamp);
  const uint32_t* pixels = reinterpret_cast<const uint32_t*>(gTables + kPixelSums);
  const uint32_t* const scrolled = texels + PhaseWord();
  uint16_t* fb = framework::gArena.FrameBuffer;
  const uint16_t* map = s.addedMap;
  for (int r = 0; r < kHeight; ++r, fb += kWidth, map += kMapWidth)
    for (int c = 0; c < kWidth; ++c) fb[c] = clamp[scrolled[map[c]] + pixels[fb[c]]];
  return true;
}

#if HORIZON_FORMS_I386
// Six instructions a pixel, sixteen pixels a pass. Six registers: the
// picture's pointer, the map row less the picture row (640 bytes more each
// row), the texture's sums from the phase word on, the tables' base (the
// clamp table there, the pixels' sums at a fixed offset), and two for the
// sum; the row's end and the picture's in memory.
bool AddScrolledLayerI386(const LayerStack& s) {
  const uint32_t* texels = TextureSums(s);
  if (!texels) return false;
  uint8_t* p = reinterpret_cast<uint8_t*>(framework::gArena.FrameBuffer);
  const uint8_t* const end = p + 2 * kWidth * kHeight;
  const uint8_t* rowEnd = p + 2 * kWidth;
  intptr_t mapLessPicture = reinterpret_cast<const uint8_t*>(s.addedMap) - p;
  uint32_t x, y;
#define HORIZON_SUMS_PIXEL(k)                                 \
  "movzwl " #k "(%[map],%[p]), %[x]\n\t"                      \
  "movl (%[tex],%[x],4), %[x]\n\t"                            \
  "movzwl " #k "(%[p]), %[y]\n\t"                             \
  "addl %c[pixels](%[t],%[y],4), %[x]\n\t"                    \
  "movw (%[t],%[x],2), %w[x]\n\t"                             \
  "movw %w[x], " #k "(%[p])\n\t"
  asm volatile(
      "1:\n\t"
      HORIZON_SIXTEEN_PIXELS_I386(HORIZON_SUMS_PIXEL)
      HORIZON_PICTURE_PASS_END_I386(32, "")
      : [p] "+r"(p), [map] "+r"(mapLessPicture), [rowEnd] "+m"(rowEnd), [x] "=&r"(x), [y] "=&r"(y)
      : [tex] "r"(texels + PhaseWord()), [t] "r"(gTables), [pixels] "i"(kPixelSums), [end] "m"(end)
      : "cc", "memory");
#undef HORIZON_SUMS_PIXEL
  return true;
}
#endif

}  // namespace sums
}  // namespace precalc

// The eight layouts of FrameBuffer in video memory. Each reads FrameBuffer
// from its first pixel forward and tells PresentObserver when it is done.
#include <cstdint>
#include <cstring>

#include "framework/work_arena.h"
#include "pc/pc.h"
#include "pc/pc_services.h"
#include "video/present.h"
#include "video/vesa.h"

namespace video {

namespace {

constexpr uint32_t kWindowBytes = 65536;
constexpr uint32_t kCentreOffset = 25600;  // 20 lines of 1280 bytes: 200 rows centred in 240

const uint16_t* Source() { return framework::gArena.FrameBuffer; }

// The mapped LFB from `offset` on, or null while none is mapped (a mode set
// that failed after its probe): then nothing is written.
uint8_t* Lfb(uint32_t offset, uint32_t bytes) {
  if (!LfbMapped) return nullptr;
  return pc::PtrChecked(LfbAddress + offset, bytes);
}

uint8_t* Window() { return pc::Ptr(pc::VgaWindowAddress()); }

void Observe() {
  if (PresentObserver) PresentObserver();
}

// Each pixel twice side by side: one 16-bit read, two 16-bit writes.
void Doubled(const uint16_t* src, uint32_t pixels, uint8_t* dst) {
  for (uint32_t i = 0; i < pixels; ++i) {
    const uint32_t p = src[i];
    const uint32_t pair = p | (p << 16);
    std::memcpy(dst + i * 4, &pair, 4);
  }
}

void StraightLinear(uint32_t bytes) {
  if (uint8_t* dst = Lfb(0, bytes)) std::memcpy(dst, Source(), bytes);  // 32-bit block moves
  Observe();
}

// Banks from 0, the first from window offset `first`; `bytes` per bank.
template <size_t N>
void StraightBanked(const uint32_t (&bytes)[N]) {
  const uint8_t* src = reinterpret_cast<const uint8_t*>(Source());
  uint8_t* window = Window();
  for (size_t bank = 0; bank < N; ++bank) {
    SetBank(static_cast<uint16_t>(bank));
    std::memcpy(window, src, bytes[bank]);
    src += bytes[bank];
  }
  Observe();
}

template <size_t N>
void DoubledBanked(uint32_t firstOffset, const uint32_t (&pixels)[N]) {
  const uint16_t* src = Source();
  uint8_t* window = Window();
  for (size_t bank = 0; bank < N; ++bank) {
    SetBank(static_cast<uint16_t>(bank));
    Doubled(src, pixels[bank], window + (bank == 0 ? firstOffset : 0));
    src += pixels[bank];
  }
  Observe();
}

}  // namespace

void Copy320x240Linear() { StraightLinear(153600); }

void Copy320x200Linear() { StraightLinear(128000); }

void Copy640x240Linear() {
  if (uint8_t* dst = Lfb(0, 307200)) Doubled(Source(), 76800, dst);
  Observe();
}

void Copy640x200Linear() {
  if (uint8_t* dst = Lfb(kCentreOffset, 256000)) Doubled(Source(), 64000, dst);
  Observe();
}

void Copy320x240Banked() {
  static constexpr uint32_t kBytes[] = {kWindowBytes, kWindowBytes, 22528};
  StraightBanked(kBytes);
}

void Copy320x200Banked() {
  static constexpr uint32_t kBytes[] = {kWindowBytes, 62464};
  StraightBanked(kBytes);
}

void Copy640x240Banked() {
  static constexpr uint32_t kPixels[] = {16384, 16384, 16384, 16384, 11264};
  DoubledBanked(0, kPixels);
}

void Copy640x200Banked() {
  static constexpr uint32_t kPixels[] = {9984, 16384, 16384, 16384, 4864};
  DoubledBanked(kCentreOffset, kPixels);
}

}  // namespace video

#include "video/overlays.h"

#include <cstdint>
#include <cstring>

#include "framework/lanes512.h"

#include "framework/work_arena.h"

namespace video {
namespace {

constexpr int kPitch = 320;  // FrameBuffer pixels per row

}  // namespace

namespace reference {

void Overlay(const uint16_t* sprite, int width, int height, int left, int top) {
  uint16_t* fb = framework::gArena.FrameBuffer + kPitch * top + left;
  for (int y = 0; y < height; ++y) {
    const uint16_t* s = sprite + width * y;
    uint16_t* p = fb + kPitch * y;
    for (int x = 0; x < width; ++x)
      if (s[x] != 0) p[x] = s[x];
  }
}

}  // namespace reference

namespace fast {

void OverlayLanes(const uint16_t* sprite, int width, int height, int left, int top) {
  uint16_t* fb = framework::gArena.FrameBuffer + kPitch * top + left;
  for (int y = 0; y < height; ++y) {
    const uint16_t* s = sprite + width * y;
    uint16_t* p = fb + kPitch * y;
    // The pixel survives only under a 0: OR-ing the sprite into the masked
    // pixel gives the same picture, and the loop vectorises.
    for (int x = 0; x < width; ++x) {
      const uint16_t v = s[x];
      p[x] = static_cast<uint16_t>(v | (p[x] & -static_cast<uint16_t>(v == 0)));
    }
  }
}

// Without a vector unit: two sprite pixels per 32-bit read, so that a pair
// of zeros costs one test and a pair of opaque pixels one store.
void OverlayPairs(const uint16_t* sprite, int width, int height, int left, int top) {
  uint16_t* fb = framework::gArena.FrameBuffer + kPitch * top + left;
  for (int y = 0; y < height; ++y) {
    const uint16_t* s = sprite + width * y;
    uint16_t* p = fb + kPitch * y;
    int x = 0;
    for (; x + 2 <= width; x += 2) {
      uint32_t v;
      std::memcpy(&v, s + x, sizeof v);
      if (v == 0) continue;
      if ((v & 0xFFFFu) != 0 && (v >> 16) != 0) std::memcpy(p + x, &v, sizeof v);
      else if ((v & 0xFFFFu) != 0) p[x] = static_cast<uint16_t>(v);
      else p[x + 1] = static_cast<uint16_t>(v >> 16);
    }
    if (x < width && s[x] != 0) p[x] = s[x];
  }
}

#if HORIZON_FORMS_I386
// For the i486, by runs: in each row `repe scasw` skips a run of zeros,
// `repne scasw` finds the end of the opaque run after it and `rep movsw`
// copies that run. Seventeen instructions a run where the pairs take five a
// pixel (the banner's rows hold eight runs of 28 pixels on the mean); on a
// 486 the scans cost five cycles a pixel, no more than the pairs' tests.
void OverlayRunsI386(const uint16_t* sprite, int width, int height, int left, int top) {
  uint16_t* fb = framework::gArena.FrameBuffer + kPitch * top + left;
  for (int y = 0; y < height; ++y) {
    const uint16_t* s = sprite + width * y;
    const uint16_t* end = s + width;
    // From a sprite pixel to its pixel in the picture, in bytes.
    const int32_t shift = static_cast<int32_t>(reinterpret_cast<uintptr_t>(fb + kPitch * y) -
                                               reinterpret_cast<uintptr_t>(s));
    const uint16_t* run;
    uint32_t n;
    asm volatile(
        "1:\n\t"
        "movl %[end], %%ecx\n\t"
        "subl %%edi, %%ecx\n\t"
        "shrl $1, %%ecx\n\t"
        "jz 3f\n\t"
        "repe scasw\n\t"  // ZF: the row ended on a zero
        "je 3f\n\t"
        "leal -2(%%edi), %%esi\n\t"
        "repne scasw\n\t"  // ZF: stopped after the zero that ends the run
        "jne 2f\n\t"
        "subl $2, %%edi\n\t"
        "2:\n\t"
        "movl %%edi, %%ecx\n\t"
        "subl %%esi, %%ecx\n\t"
        "shrl $1, %%ecx\n\t"
        "leal (%%esi,%[shift]), %%edi\n\t"
        "rep movsw\n\t"
        "movl %%esi, %%edi\n\t"
        "jmp 1b\n\t"
        "3:"
        : "+D"(s), "=&S"(run), "=&c"(n)
        : "a"(0), [end] "r"(end), [shift] "r"(shift)
        : "cc", "memory");
  }
}
#endif

#if HORIZON_FORMS_X86_64
// With AVX-512: 32 sprite pixels to a vector, their nonzero ones as a mask
// and a masked store of them; the picture is not read. A row's tail by
// masked reads and stores that stop at the sprite's width.
HORIZON_TARGET_WIDE void OverlayWide(const uint16_t* sprite, int width, int height, int left, int top) {
  uint16_t* fb = framework::gArena.FrameBuffer + kPitch * top + left;
  for (int y = 0; y < height; ++y) {
    const uint16_t* s = sprite + width * y;
    uint16_t* p = fb + kPitch * y;
    for (int x = 0; x < width; x += 32) {
      const int rest = width - x;
      const __mmask32 in = rest >= 32 ? ~__mmask32{0} : (__mmask32{1} << rest) - 1;
      const __m512i v = _mm512_maskz_loadu_epi16(in, s + x);
      _mm512_mask_storeu_epi16(p + x, _mm512_test_epi16_mask(v, v), v);
    }
  }
}
#endif

}  // namespace fast

namespace {
// The lanes where the compiler has vectors, the runs or the pairs without (the i486).
constexpr framework::Form<OverlayLoop> kOverlayForms[] = {
    {"reference", framework::Tier::Reference, reference::Overlay},
    {"lanes", framework::Tier::Portable, fast::OverlayLanes},
#if HORIZON_FORMS_I386
    {"runs, i486 assembly", framework::Tier::I386, fast::OverlayRunsI386},
#endif
    {"pairs", framework::Tier::I386, fast::OverlayPairs},
#if HORIZON_FORMS_X86_64
    {"AVX-512", framework::Tier::Wide, fast::OverlayWide},
#endif
};
}  // namespace

framework::Forms<OverlayLoop> OverlayForms() { return framework::FormsOf(kOverlayForms); }

void Overlay(const uint16_t* sprite, int width, int height, int left, int top) {
  framework::ChosenOf<kOverlayForms>()(sprite, width, height, left, top);
}

void OverlayBand() { Overlay(framework::gArena.BannerSprite, 320, 64, 0, 68); }

void OverlaySquare() { Overlay(framework::gArena.EmblemSprite, 96, 96, 112, 52); }

namespace {
SpriteRuns FindRuns(const uint16_t* sprite, int width, int height, int left, int top, uint32_t* memory) {
  SpriteRuns r;
  r.sprite = sprite;
  r.at = framework::gArena.FrameBuffer + kPitch * top + left;
  r.runs = memory;
  for (int y = 0; y < height; ++y) {
    const uint16_t* s = sprite + width * y;
    for (int x = 0; x < width;) {
      if (s[x] == 0) {
        ++x;
        continue;
      }
      int end = x + 1;
      while (end < width && s[end] != 0) ++end;
      memory[2 * r.count] = static_cast<uint32_t>(width * y + x) | static_cast<uint32_t>(end - x) << 16;
      memory[2 * r.count + 1] = static_cast<uint32_t>(kPitch * y + x);
      ++r.count;
      x = end;
    }
  }
  return r;
}
}  // namespace

SpriteRuns BandRuns(uint32_t* memory) { return FindRuns(framework::gArena.BannerSprite, 320, 64, 0, 68, memory); }

SpriteRuns SquareRuns(uint32_t* memory) { return FindRuns(framework::gArena.EmblemSprite, 96, 96, 112, 52, memory); }

void OverlayRuns(const SpriteRuns& r) {
  for (uint32_t i = 0; i < r.count; ++i) {
    const uint32_t from = r.runs[2 * i];
    std::memcpy(r.at + r.runs[2 * i + 1], r.sprite + (from & 0xFFFFu), 2 * (from >> 16));
  }
}

}  // namespace video

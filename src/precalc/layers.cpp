#include "precalc/layers.h"

#include <cstring>

#include "framework/work_arena.h"
#include "precalc/pixel.h"
#include "precalc/polar_maps.h"

namespace precalc {
namespace {

constexpr int kWidth = 320;          // screen columns of a layer
constexpr int kHeight = 200;         // screen rows of a layer
constexpr int kMapWidth = 640;       // entries per map row
constexpr int kDiscMapLead = 2048;   // AddDiscLayer reads LargeDiscMap from this entry on
constexpr int kPictureBytes = kWidth * kHeight * 2;
constexpr int kInsetRows = 100;
constexpr int kInsetColumns = 160;
constexpr int32_t kScratchBytes = static_cast<int32_t>(
    framework::kBufferBytes[static_cast<int>(framework::Buffer::ScratchPicture)]);

// Map entry of window position (0, 0) for the window origin as it stands.
const uint16_t* Window(const uint16_t* map) { return map + kMapWidth * ViewY + 2 * ViewX; }

uint16_t PhaseWord() { return static_cast<uint16_t>(PhaseV << 8 | PhaseU); }

// Stores a pixel at a byte offset of ScratchPicture; a position outside the
// buffer is dropped rather than written into the next one.
void StoreScratch(uint8_t* scratch, int32_t byteOffset, uint16_t value) {
  if (byteOffset < 0 || byteOffset > kScratchBytes - 2) return;
  std::memcpy(scratch + byteOffset, &value, sizeof value);
}

// The inset's pixel (i, j): the picture's pixel at (2j, 2i) negated, or the
// negated white frame (0x0001) on the border.
uint16_t InsetPixel(const uint16_t* picture, int i, int j) {
  const bool frame = i == 0 || i == kInsetRows - 1 || j == 0 || j == kInsetColumns - 1;
  const uint16_t v = frame ? 0xFFFF : picture[(2 * i) * kWidth + 2 * j];
  return static_cast<uint16_t>(0u - v);
}

}  // namespace

namespace reference {

void WarpedLayer(const uint16_t* map, const uint16_t* texture, bool mix) {
  uint16_t* fb = framework::gArena.FrameBuffer;
  for (int r = 0; r < kHeight; ++r) {
    for (int c = 0; c < kWidth; ++c) {
      const uint16_t m = map[kMapWidth * r + c];
      const uint8_t u0 = static_cast<uint8_t>(m & 0xFF);
      uint8_t v = static_cast<uint8_t>(m >> 8);
      const uint8_t q = static_cast<uint8_t>(kWidth - c);  // column counted from the right edge
      v = static_cast<uint8_t>(v + Sine63[static_cast<uint8_t>(q + PhaseU)]);
      const uint8_t u = static_cast<uint8_t>(u0 + Sine63[static_cast<uint8_t>(u0 + PhaseV)]);
      const uint16_t t = texture[v << 8 | u];
      uint16_t& p = fb[kWidth * r + c];
      p = mix ? AverageMix(t, p) : t;
    }
  }
}

void ScrolledLayer(const uint16_t* map, const uint16_t* texture) {
  uint16_t* fb = framework::gArena.FrameBuffer;
  const uint16_t phase = PhaseWord();
  for (int r = 0; r < kHeight; ++r) {
    for (int c = 0; c < kWidth; ++c) {
      const uint16_t k = static_cast<uint16_t>(map[kMapWidth * r + c] + phase);
      uint16_t& p = fb[kWidth * r + c];
      p = AddSaturate(texture[k], p);
    }
  }
}

void DrawInset() {
  uint16_t* fb = framework::gArena.FrameBuffer;
  uint16_t* scratch = framework::gArena.ScratchPicture;
  uint8_t* scratchBytes = reinterpret_cast<uint8_t*>(scratch);
  std::memcpy(scratch, fb, kPictureBytes);
  for (int i = 0; i < kInsetRows; ++i)
    for (int j = 0; j < kInsetColumns; ++j)
      StoreScratch(scratchBytes, InsetOffset + 640 * i + 2 * j, InsetPixel(fb, i, j));
  std::memcpy(fb, scratch, kPictureBytes);
}

}  // namespace reference

namespace fast {

void WarpedLayer(const uint16_t* map, const uint16_t* texture, bool mix) {
  uint16_t* fb = framework::gArena.FrameBuffer;
  // The row warp depends on the column alone, the column warp on u alone:
  // both become tables for the pass.
  uint16_t rowWarp[kWidth];  // Sine63 term of v, placed in the high byte
  for (int c = 0; c < kWidth; ++c) {
    const uint8_t q = static_cast<uint8_t>(kWidth - c);
    rowWarp[c] = static_cast<uint16_t>(static_cast<uint8_t>(Sine63[static_cast<uint8_t>(q + PhaseU)]) << 8);
  }
  uint8_t columnOf[256];  // warped u for every u
  for (int u = 0; u < 256; ++u)
    columnOf[u] = static_cast<uint8_t>(u + Sine63[static_cast<uint8_t>(u + PhaseV)]);
  for (int r = 0; r < kHeight; ++r) {
    const uint16_t* m = map + kMapWidth * r;
    uint16_t* p = fb + kWidth * r;
    if (mix) {
      for (int c = 0; c < kWidth; ++c) {
        const uint16_t e = m[c];
        const uint16_t t = texture[((e + rowWarp[c]) & 0xFF00) | columnOf[e & 0xFF]];
        p[c] = AverageMix(t, p[c]);
      }
    } else {
      for (int c = 0; c < kWidth; ++c) {
        const uint16_t e = m[c];
        p[c] = texture[((e + rowWarp[c]) & 0xFF00) | columnOf[e & 0xFF]];
      }
    }
  }
}

void ScrolledLayer(const uint16_t* map, const uint16_t* texture) {
  uint16_t* fb = framework::gArena.FrameBuffer;
  const uint16_t phase = PhaseWord();
  uint16_t row[kWidth];
  for (int r = 0; r < kHeight; ++r) {
    const uint16_t* m = map + kMapWidth * r;
    uint16_t* p = fb + kWidth * r;
    for (int c = 0; c < kWidth; ++c) row[c] = texture[static_cast<uint16_t>(m[c] + phase)];
    for (int c = 0; c < kWidth; ++c) {
      const uint16_t a = row[c], b = p[c];
      uint16_t red = static_cast<uint16_t>((a >> 11) + (b >> 11));
      uint16_t green = static_cast<uint16_t>(((a >> 5) & 63) + ((b >> 5) & 63));
      uint16_t blue = static_cast<uint16_t>((a & 31) + (b & 31));
      red = red < 31 ? red : 31;
      green = green < 63 ? green : 63;
      blue = blue < 31 ? blue : 31;
      p[c] = static_cast<uint16_t>((red << 11) | (green << 5) | blue);
    }
  }
}

void DrawInset() {
  uint16_t* fb = framework::gArena.FrameBuffer;
  uint16_t* scratch = framework::gArena.ScratchPicture;
  uint8_t* scratchBytes = reinterpret_cast<uint8_t*>(scratch);
  uint8_t* fbBytes = reinterpret_cast<uint8_t*>(fb);
  std::memcpy(scratch, fb, kPictureBytes);
  constexpr int kRowBytes = 2 * kInsetColumns;
  for (int i = 0; i < kInsetRows; ++i) {
    const int32_t start = InsetOffset + 640 * i;
    if (start >= 0 && start + kRowBytes <= kScratchBytes) {
      uint16_t line[kInsetColumns];
      for (int j = 0; j < kInsetColumns; ++j) line[j] = InsetPixel(fb, i, j);
      std::memcpy(scratchBytes + start, line, kRowBytes);
    } else {
      for (int j = 0; j < kInsetColumns; ++j) StoreScratch(scratchBytes, start + 2 * j, InsetPixel(fb, i, j));
    }
  }
  // Outside the inset rows the copy is still the picture: bring back only
  // the bytes the inset changed, as far as they lie in the 320x200 picture.
  for (int i = 0; i < kInsetRows; ++i) {
    int32_t from = InsetOffset + 640 * i;
    int32_t to = from + kRowBytes;
    if (from < 0) from = 0;
    if (to > kPictureBytes) to = kPictureBytes;
    if (from < to) std::memcpy(fbBytes + from, scratchBytes + from, static_cast<size_t>(to - from));
  }
}

}  // namespace fast

#if defined(HORIZON_REFERENCE)
namespace impl = reference;
#else
namespace impl = fast;
#endif

void DrawWarpedTunnel(const uint16_t* texture) {
  impl::WarpedLayer(Window(framework::gArena.LargeTunnelMap), texture, false);
}

void MixWarpedTunnel(const uint16_t* texture) {
  impl::WarpedLayer(Window(framework::gArena.LargeTunnelMap), texture, true);
}

void AddTunnelLayer(const uint16_t* texture) {
  impl::ScrolledLayer(Window(framework::gArena.LargeTunnelMap), texture);
}

void AddDiscLayer() {
  impl::ScrolledLayer(Window(framework::gArena.LargeDiscMap + kDiscMapLead),
                      framework::gArena.TealMarbleTexture);
}

void DrawInset() { impl::DrawInset(); }

}  // namespace precalc

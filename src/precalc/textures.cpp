#include "precalc/textures.h"

#include <cstring>

#include "framework/work_arena.h"
#include "precalc/pixel.h"

namespace precalc {
namespace {

constexpr int kSide = 256;
constexpr int kTexels = kSide * kSide;
constexpr int kPicture = 64;           // side of the embedded texture pictures
constexpr int kTealPixels = 131072;    // StripRed's run: two textures' worth

// Scratch rows 0..257 at the start of FrameBuffer (blur), or a texture copy (upscale).
uint16_t* Scratch() { return framework::gArena.FrameBuffer; }

uint16_t PaletteEntry(const uint8_t* palette, uint8_t index) {
  const uint8_t* e = palette + 3 * index;
  return PaletteToPixel(e[0], e[1], e[2]);
}

// The neighbour offsets of the blur; the centre is not used.
constexpr int kNeighbours[8] = {-257, -256, -255, -1, +1, +255, +256, +257};

// One output pixel of the blur, reading the window [-256, n + 256) of source
// and black beyond it.
uint16_t BlurOne(const uint16_t* s, int k, int n) {
  uint32_t r = 0, g = 0, b = 0;
  for (int off : kNeighbours) {
    const int i = k + off;
    const uint32_t p = (i < -kSide || i >= n + kSide) ? 0u : s[i];
    r += p >> 11;
    g += (p >> 5) & 63;
    b += p & 31;
  }
  return static_cast<uint16_t>(((r / 8) << 11) | ((g / 8) << 5) | (b / 8));
}

// Red and blue stay in place, green moves to bits 21-26: the sums of eight
// fields (8, 9 and 8 bits) then never run into each other.
inline uint32_t Spread(uint16_t p) { return (p & 0xF81Fu) | (static_cast<uint32_t>(p & 0x07E0u) << 16); }
// Divides each spread sum by 8 (rounding down) and packs the fields back.
inline uint16_t PackEighth(uint32_t s) {
  return static_cast<uint16_t>(((s >> 3) & 0xF81Fu) | ((s >> 19) & 0x07E0u));
}

}  // namespace

namespace reference {

void BlurPass(const uint16_t* source, uint16_t* destination, int rows, int rowLength) {
  const int n = rows * rowLength;
  for (int k = 0; k < n; ++k) destination[k] = BlurOne(source, k, n);
}

void AddTextures(uint16_t* destination, const uint16_t* a, const uint16_t* b) {
  for (int i = 0; i < kTexels; ++i) destination[i] = AddSaturate(a[i], b[i]);
}

}  // namespace reference

namespace fast {

// The pass runs in lines of 256 outputs. With W the spread pixels and
// H[j] = W[j-1] + W[j] + W[j+1], the eight-neighbour sum of pixel k is
// H[k-256] + H[k+256] + W[k-1] + W[k+1]: every pixel is spread once and every
// H is summed once, from three lines kept in rings.
namespace {

constexpr int kLine = 256;

struct BlurLines {
  const uint16_t* s;              // the run's first pixel
  int n;                          // pixels in the run; the window is [-256, n + 256)
  uint32_t spread[3][kLine + 2];  // W[256j - 1 .. 256j + 256] of line j, in ring slot j mod 3
  uint32_t triple[3][kLine];      // H[256j .. 256j + 255]

  static int Slot(int j) { return ((j % 3) + 3) % 3; }

  void Load(int j) {
    uint32_t* w = spread[Slot(j)];
    const int first = kLine * j - 1;
    if (first >= -kLine && first + kLine + 2 <= n + kLine) {
      const uint16_t* p = s + first;
      for (int i = 0; i < kLine; ++i) w[i] = Spread(p[i]);
      w[kLine] = Spread(p[kLine]);
      w[kLine + 1] = Spread(p[kLine + 1]);
    } else {
      for (int i = 0; i < kLine + 2; ++i) {
        const int at = first + i;
        w[i] = (at < -kLine || at >= n + kLine) ? 0u : Spread(s[at]);
      }
    }
    uint32_t* h = triple[Slot(j)];
    for (int i = 0; i < kLine; ++i) h[i] = w[i] + w[i + 1] + w[i + 2];
  }
};

}  // namespace

void BlurPass(const uint16_t* source, uint16_t* destination, int rows, int rowLength) {
  const int n = rows * rowLength;
  if (n <= 0) return;
  static_assert(sizeof(BlurLines) < 8192, "the line rings live on the stack");
  BlurLines lines{source, n, {}, {}};
  lines.Load(-1);
  lines.Load(0);
  for (int j = 0; kLine * j < n; ++j) {
    lines.Load(j + 1);
    const uint32_t* above = lines.triple[BlurLines::Slot(j - 1)];
    const uint32_t* below = lines.triple[BlurLines::Slot(j + 1)];
    const uint32_t* w = lines.spread[BlurLines::Slot(j)];
    uint16_t* d = destination + kLine * j;
    const int count = n - kLine * j < kLine ? n - kLine * j : kLine;
    if (count == kLine) {
      for (int i = 0; i < kLine; ++i) d[i] = PackEighth(above[i] + below[i] + w[i] + w[i + 2]);
    } else {
      for (int i = 0; i < count; ++i) d[i] = PackEighth(above[i] + below[i] + w[i] + w[i + 2]);
    }
  }
}

void AddTextures(uint16_t* destination, const uint16_t* a, const uint16_t* b) {
  for (int i = 0; i < kTexels; ++i) {
    // Each field summed in its own 16-bit lane and clamped there.
    uint16_t r = static_cast<uint16_t>((a[i] >> 11) + (b[i] >> 11));
    uint16_t g = static_cast<uint16_t>(((a[i] >> 5) & 63) + ((b[i] >> 5) & 63));
    uint16_t bl = static_cast<uint16_t>((a[i] & 31) + (b[i] & 31));
    r = r < 31 ? r : 31;
    g = g < 63 ? g : 63;
    bl = bl < 31 ? bl : 31;
    destination[i] = static_cast<uint16_t>((r << 11) | (g << 5) | bl);
  }
}

}  // namespace fast

namespace {
constexpr framework::Form<BlurLoop> kBlurForms[] = {
    {"reference", framework::Tier::Reference, reference::BlurPass},
    {"line sums", framework::Tier::Portable, fast::BlurPass},
};
constexpr framework::Form<AddTexturesLoop> kAddTexturesForms[] = {
    {"reference", framework::Tier::Reference, reference::AddTextures},
    {"lanes", framework::Tier::Portable, fast::AddTextures},
};
}  // namespace

framework::Forms<BlurLoop> BlurForms() { return framework::FormsOf(kBlurForms); }
framework::Forms<AddTexturesLoop> AddTexturesForms() { return framework::FormsOf(kAddTexturesForms); }

void ExpandPicture(uint16_t* texture, const uint8_t* picture) {
  const uint8_t* palette = picture + kPicture * kPicture;
  for (int y = 0; y < kPicture; ++y) {
    for (int x = 0; x < kPicture; ++x) {
      const uint16_t p = PaletteEntry(palette, picture[y * kPicture + x]);
      uint16_t* t = texture + (2 * y) * kSide + 2 * x;
      t[0] = p;
      t[1] = p;
      t[kSide] = p;
      t[kSide + 1] = p;
    }
  }
}

void BlurPass(const uint16_t* source, uint16_t* destination, int rows, int rowLength) {
  framework::ChosenOf<kBlurForms>()(source, destination, rows, rowLength);
}

void BlurTexture(uint16_t* texture) {
  // Scratch row 0 is texture row 255 and row 257 is row 0, so the neighbours
  // above row 0 and below row 255 are those of the ring of 65536 texels.
  uint16_t* s = Scratch();
  std::memcpy(s, texture + 255 * kSide, kSide * sizeof(uint16_t));
  std::memcpy(s + kSide, texture, kTexels * sizeof(uint16_t));
  std::memcpy(s + 257 * kSide, texture, kSide * sizeof(uint16_t));
  BlurPass(s + kSide, texture, kSide, kSide);
}

void UpscaleQuadrant(uint16_t* texture) {
  uint16_t* copy = Scratch();
  std::memcpy(copy, texture, kTexels * sizeof(uint16_t));
  for (int y = 0; y < kSide / 2; ++y) {
    for (int x = 0; x < kSide / 2; ++x) {
      const uint16_t p = copy[y * kSide + x];
      uint16_t* t = texture + (2 * y) * kSide + 2 * x;
      t[0] = p;
      t[1] = p;
      t[kSide] = p;
      t[kSide + 1] = p;
    }
  }
}

void BuildTexture(uint16_t* texture, const uint8_t* picture) {
  ExpandPicture(texture, picture);
  BlurTexture(texture);
  UpscaleQuadrant(texture);
  BlurTexture(texture);
}

void BuildSoftTexture(uint16_t* texture, const uint8_t* picture) {
  ExpandPicture(texture, picture);
  for (int i = 0; i < 4; ++i) BlurTexture(texture);
  UpscaleQuadrant(texture);
  for (int i = 0; i < 4; ++i) BlurTexture(texture);
}

void CopyRow254(uint16_t* texture) {
  std::memcpy(texture, texture + 254 * kSide, kSide * sizeof(uint16_t));
}

void MixTextures() {
  const framework::WorkArena& a = framework::gArena;
  framework::ChosenOf<kAddTexturesForms>()(a.MixTexture, a.MarbleTexture, a.NebulaTexture);
  CopyRow254(a.MixTexture);
  for (int i = 0; i < 4; ++i) BlurTexture(a.MixTexture);
}

void StripRed() {
  const uint16_t* source = framework::gArena.SoftMarbleTexture;
  uint16_t* destination = framework::gArena.TealMarbleTexture;
  for (int i = 0; i < kTealPixels; ++i) destination[i] = static_cast<uint16_t>(source[i] & 0x07FFu);
}

void ConvertPicture(uint16_t* sprite, const uint8_t* picture, size_t pixelCount) {
  const uint8_t* palette = picture + pixelCount;
  for (size_t i = 0; i < pixelCount; ++i) sprite[i] = PaletteEntry(palette, picture[i]);
}

}  // namespace precalc

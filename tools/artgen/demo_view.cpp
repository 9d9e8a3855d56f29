// A stand-in for the program's texture routines, written from their
// description, until artgen can call the routines themselves.
#include "demo_view.h"

#include <cmath>

namespace artgen {
namespace {

using Tex = std::vector<uint16_t>;

uint16_t Pal(const IndexedPicture& pic, uint8_t index) { return pic.Pixel565(index); }

void Expand(Tex& t, const IndexedPicture& pic) {
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const uint16_t p = Pal(pic, pic.indices[static_cast<size_t>(y * 64 + x)]);
      for (int d = 0; d < 4; ++d) t[static_cast<size_t>((2 * y + d / 2) * 256 + 2 * x + d % 2)] = p;
    }
}

void Blur(Tex& t) {
  std::vector<uint16_t> s(258 * 256);
  for (int i = 0; i < 256; ++i) {
    s[static_cast<size_t>(i)] = t[static_cast<size_t>(255 * 256 + i)];
    s[static_cast<size_t>(257 * 256 + i)] = t[static_cast<size_t>(i)];
  }
  for (int i = 0; i < 65536; ++i) s[static_cast<size_t>(256 + i)] = t[static_cast<size_t>(i)];
  const int offs[8] = {-257, -256, -255, -1, 1, 255, 256, 257};
  for (int k = 0; k < 65536; ++k) {
    unsigned r = 0, g = 0, b = 0;
    for (int o : offs) {
      const int i = 256 + k + o;
      const uint16_t v = (i < 0 || i >= 258 * 256) ? 0 : s[static_cast<size_t>(i)];
      r += v >> 11;
      g += (v >> 5) & 63;
      b += v & 31;
    }
    t[static_cast<size_t>(k)] = static_cast<uint16_t>(((r / 8) << 11) | ((g / 8) << 5) | (b / 8));
  }
}

void Upscale(Tex& t) {
  const Tex c = t;
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x)
      for (int d = 0; d < 4; ++d)
        t[static_cast<size_t>((2 * y + d / 2) * 256 + 2 * x + d % 2)] = c[static_cast<size_t>(y * 256 + x)];
}

uint16_t AddSat(uint16_t a, uint16_t b) {
  unsigned r = (a >> 11) + (b >> 11), g = ((a >> 5) & 63) + ((b >> 5) & 63), bl = (a & 31) + (b & 31);
  if (r > 31) r = 31;
  if (g > 63) g = 63;
  if (bl > 31) bl = 31;
  return static_cast<uint16_t>((r << 11) | (g << 5) | bl);
}

Tex Build(const IndexedPicture& pic, int blursBefore, int blursAfter) {
  Tex t(65536, 0);
  Expand(t, pic);
  for (int i = 0; i < blursBefore; ++i) Blur(t);
  Upscale(t);
  for (int i = 0; i < blursAfter; ++i) Blur(t);
  return t;
}

void CopyRow254(Tex& t) {
  for (int i = 0; i < 256; ++i) t[static_cast<size_t>(i)] = t[static_cast<size_t>(254 * 256 + i)];
}

std::vector<uint16_t> Convert(const IndexedPicture& pic) {
  std::vector<uint16_t> out;
  for (uint8_t i : pic.indices) out.push_back(Pal(pic, i));
  return out;
}

struct Maps {
  std::vector<uint16_t> tunnel, disc;  // w x h
  int8_t sine[256];
};
Maps BuildMaps(int w, int h) {
  Maps m;
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      const double x = w / 2 - c, y = h / 2 - r;
      const int a = static_cast<int>(std::nearbyint(std::atan2(y, x) * 128.0 / static_cast<double>(3.14159265f)));
      const int d = static_cast<int>(std::nearbyint(std::sqrt(x * x + y * y)));
      const int depth = d ? static_cast<int>(std::nearbyint(7500.0 / d)) : 0;
      m.tunnel.push_back(static_cast<uint16_t>(((a & 255) << 8) | (depth & 255)));
      m.disc.push_back(static_cast<uint16_t>(((a & 255) << 8) | (d & 255)));
    }
  for (int i = 0; i < 256; ++i) m.sine[i] = static_cast<int8_t>(std::nearbyint(63.0 * std::sin(i * M_PI / 128)));
  return m;
}

}  // namespace

DemoView BuildDemoView(const Artwork& art) {
  DemoView v;
  v.marble = Build(art.marble, 1, 2);
  v.nebula = Build(art.nebula, 1, 1);
  v.softMarble = Build(art.marble, 4, 4);
  CopyRow254(v.softMarble);
  Blur(v.softMarble);
  v.mix.resize(65536);
  for (size_t i = 0; i < 65536; ++i) v.mix[i] = AddSat(v.marble[i], v.nebula[i]);
  CopyRow254(v.mix);
  for (int i = 0; i < 4; ++i) Blur(v.mix);
  v.tealMarble.resize(65536);
  v.tealMix.assign(65536, 0);
  for (size_t i = 0; i < 65536; ++i) v.tealMarble[i] = v.softMarble[i] & 0x07FF;
  for (size_t i = 0; i < 248 * 256; ++i) v.tealMix[i] = v.mix[i] & 0x07FF;
  v.banner = Convert(art.banner);
  v.emblem = Convert(art.emblem);
  return v;
}

std::vector<uint16_t> TitleFrame(const DemoView& view, const std::vector<uint8_t>& font, int phaseU, int phaseV,
                                 int stage) {
  static const Maps maps = BuildMaps(320, 200);
  std::vector<uint16_t> f(64000);
  unsigned w = 0;
  for (size_t p = 0; p < 64000; ++p) {
    const uint16_t m = maps.tunnel[p];
    unsigned u = m & 255, v = m >> 8;
    v = (v + static_cast<unsigned>(maps.sine[(w + static_cast<unsigned>(phaseU)) & 255])) & 255;
    const unsigned u2 = (u + static_cast<unsigned>(maps.sine[(u + static_cast<unsigned>(phaseV)) & 255])) & 255;
    const uint16_t a = view.marble[v * 256 + u2];
    const unsigned k = (maps.disc[p] + static_cast<unsigned>(phaseV * 256 + phaseU)) & 0xFFFF;
    const uint16_t b = view.nebula[k];
    w = b & 31;
    f[p] = AddSat(a, b);
  }
  if (stage == 0) {
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 320; ++x)
        if (uint16_t s = view.banner[static_cast<size_t>(y * 320 + x)]) f[static_cast<size_t>((68 + y) * 320 + x)] = s;
  } else {
    for (int y = 0; y < 96; ++y)
      for (int x = 0; x < 96; ++x)
        if (uint16_t s = view.emblem[static_cast<size_t>(y * 96 + x)])
          f[static_cast<size_t>((52 + y) * 320 + 112 + x)] = s;
    const char* title = "quartz{horizon";
    for (int i = 0; title[i]; ++i)
      for (int y = 0; y < 35; ++y)
        for (int x = 0; x < 18; ++x)
          if (font[static_cast<size_t>(488 * y + 18 * (title[i] - 'a') + x)]) {
            uint16_t& px = f[static_cast<size_t>((160 + y) * 320 + 39 + 18 * i + x)];
            px = static_cast<uint16_t>(65536 - px);
          }
  }
  return f;
}

std::vector<uint16_t> TunnelFrame(const std::vector<uint16_t>& texture, int phaseU, int phaseV) {
  static const Maps maps = BuildMaps(640, 400);
  std::vector<uint16_t> f(64000);
  const int viewX = 80, viewY = 100;
  for (int r = 0; r < 200; ++r)
    for (int c = 0; c < 320; ++c) {
      const uint16_t m = maps.tunnel[static_cast<size_t>(640 * (viewY + r) + 2 * viewX + c)];
      unsigned u = m & 255, v = m >> 8;
      const unsigned q = static_cast<unsigned>(320 - c) & 255;
      v = (v + static_cast<unsigned>(maps.sine[(q + static_cast<unsigned>(phaseU)) & 255])) & 255;
      u = (u + static_cast<unsigned>(maps.sine[(u + static_cast<unsigned>(phaseV)) & 255])) & 255;
      f[static_cast<size_t>(r * 320 + c)] = texture[v * 256 + u];
    }
  return f;
}

}  // namespace artgen

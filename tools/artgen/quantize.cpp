// Palette choice: median cut for a start, then Lloyd (k-means) refinement in a
// weighted RGB space, all in a fixed order so the result never varies.
#include <algorithm>
#include <numeric>

#include "picture.h"

namespace artgen {
namespace {

// Weights of the three channels in the colour distance (the eye is most
// sensitive to green, least to blue).
constexpr float kWr = 3.0f, kWg = 4.0f, kWb = 2.0f;

float Distance(const Rgb& a, const Rgb& b) {
  const float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return kWr * dr * dr + kWg * dg * dg + kWb * db * db;
}

// Snaps a colour to the RGB565 grid and keeps it off pure black.
struct Entry {
  int r5, g6, b5;
};
Entry Snap(const Rgb& c) {
  Entry e{static_cast<int>(Clamp01(c.r) * 31.0f + 0.5f), static_cast<int>(Clamp01(c.g) * 63.0f + 0.5f),
          static_cast<int>(Clamp01(c.b) * 31.0f + 0.5f)};
  if (e.r5 == 0 && e.g6 == 0 && e.b5 == 0) e.g6 = 1;  // darkest opaque colour, never 0
  return e;
}
Rgb FromEntry(const Entry& e) {
  return {static_cast<float>(e.r5) / 31.0f, static_cast<float>(e.g6) / 63.0f, static_cast<float>(e.b5) / 31.0f};
}

struct Box {
  std::vector<int> members;  // pixel numbers
};

// Weighted spread of a box along its widest channel; picks that channel.
float Spread(const Box& box, const std::vector<Rgb>& px, int* channel) {
  float lo[3] = {2, 2, 2}, hi[3] = {-1, -1, -1};
  for (int m : box.members) {
    const float v[3] = {px[m].r, px[m].g, px[m].b};
    for (int c = 0; c < 3; ++c) {
      lo[c] = Min(lo[c], v[c]);
      hi[c] = Max(hi[c], v[c]);
    }
  }
  const float w[3] = {kWr, kWg, kWb};
  float best = -1;
  for (int c = 0; c < 3; ++c) {
    const float s = (hi[c] - lo[c]) * (hi[c] - lo[c]) * w[c];
    if (s > best) {
      best = s;
      *channel = c;
    }
  }
  return best;
}

float Channel(const Rgb& c, int ch) { return ch == 0 ? c.r : (ch == 1 ? c.g : c.b); }

std::vector<Rgb> MedianCut(const std::vector<Rgb>& px, int count) {
  std::vector<Box> boxes(1);
  boxes[0].members.resize(px.size());
  std::iota(boxes[0].members.begin(), boxes[0].members.end(), 0);
  while (static_cast<int>(boxes.size()) < count) {
    int pick = -1, channel = 0;
    float best = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
      if (boxes[i].members.size() < 2) continue;
      int ch = 0;
      const float s = Spread(boxes[i], px, &ch) * static_cast<float>(boxes[i].members.size());
      if (s > best) {
        best = s;
        pick = static_cast<int>(i);
        channel = ch;
      }
    }
    if (pick < 0) break;
    auto& m = boxes[pick].members;
    std::stable_sort(m.begin(), m.end(), [&](int a, int b) { return Channel(px[a], channel) < Channel(px[b], channel); });
    Box upper;
    upper.members.assign(m.begin() + static_cast<long>(m.size() / 2), m.end());
    m.resize(m.size() / 2);
    boxes.push_back(std::move(upper));
  }
  std::vector<Rgb> centres;
  for (const Box& b : boxes) {
    Rgb sum{};
    for (int m : b.members) sum = sum + px[m];
    centres.push_back(sum * (1.0f / static_cast<float>(b.members.size())));
  }
  return centres;
}

int Nearest(const Rgb& c, const std::vector<Rgb>& centres) {
  int best = 0;
  float bd = 1e30f;
  for (size_t i = 0; i < centres.size(); ++i) {
    const float d = Distance(c, centres[i]);
    if (d < bd) {
      bd = d;
      best = static_cast<int>(i);
    }
  }
  return best;
}

}  // namespace

std::vector<uint8_t> IndexedPicture::Bytes() const {
  std::vector<uint8_t> out(indices);
  out.insert(out.end(), palette.begin(), palette.end());
  return out;
}

uint16_t IndexedPicture::Pixel565(int i) const {
  return PaletteToPixel(palette[static_cast<size_t>(3 * i)], palette[static_cast<size_t>(3 * i + 1)],
                        palette[static_cast<size_t>(3 * i + 2)]);
}

IndexedPicture Quantize(const Canvas& canvas) {
  IndexedPicture pic;
  pic.width = canvas.width;
  pic.height = canvas.height;
  const size_t n = canvas.pixels.size();
  pic.indices.assign(n, 0);

  std::vector<Rgb> px;
  std::vector<size_t> where;
  for (size_t i = 0; i < n; ++i) {
    if (!canvas.opaque[i]) continue;
    px.push_back(Clamp01(canvas.pixels[i]));
    where.push_back(i);
  }
  const bool transparency = px.size() < n;
  const int first = transparency ? 1 : 0;
  const int count = 256 - first;

  // Median cut, then Lloyd iterations; empty clusters take the worst-fitted pixel.
  std::vector<Rgb> centres = MedianCut(px, count);
  std::vector<int> label(px.size(), 0);
  for (int iter = 0; iter < 12; ++iter) {
    std::vector<Rgb> sum(centres.size());
    std::vector<int> members(centres.size(), 0);
    for (size_t i = 0; i < px.size(); ++i) {
      label[i] = Nearest(px[i], centres);
      sum[label[i]] = sum[label[i]] + px[i];
      ++members[label[i]];
    }
    for (size_t c = 0; c < centres.size(); ++c) {
      if (members[c] > 0) {
        centres[c] = sum[c] * (1.0f / static_cast<float>(members[c]));
        continue;
      }
      size_t worst = 0;
      float wd = -1;
      for (size_t i = 0; i < px.size(); ++i) {
        const float d = Distance(px[i], centres[label[i]]);
        if (d > wd) {
          wd = d;
          worst = i;
        }
      }
      centres[c] = px[worst];
      label[worst] = static_cast<int>(c);
    }
  }

  // Snap to the RGB565 grid. Entries that end up unused (duplicates, or
  // clusters that snap onto a neighbour's colour) are wasted: each takes the
  // colour of the pixel served worst, until all entries count or every pixel
  // is exact.
  std::vector<Entry> entries;
  std::vector<Rgb> snapped;
  for (const Rgb& c : centres) {
    entries.push_back(Snap(c));
    snapped.push_back(FromEntry(entries.back()));
  }
  while (static_cast<int>(entries.size()) < count) {
    entries.push_back(entries.back());
    snapped.push_back(snapped.back());
  }
  // A pixel's error counts beyond what its own grid colour would leave.
  std::vector<float> error(px.size()), own(px.size());
  std::vector<int> users(entries.size(), 0);
  for (size_t i = 0; i < px.size(); ++i) {
    label[i] = Nearest(px[i], snapped);
    own[i] = Distance(px[i], FromEntry(Snap(px[i])));
    error[i] = Distance(px[i], snapped[static_cast<size_t>(label[i])]) - own[i];
    ++users[static_cast<size_t>(label[i])];
  }
  for (size_t e = 0; e < entries.size(); ++e) {
    if (users[e] > 0) continue;
    size_t worst = 0;
    for (size_t i = 1; i < px.size(); ++i)
      if (error[i] > error[worst]) worst = i;
    if (error[worst] <= 0) break;  // every pixel has its own grid colour
    entries[e] = Snap(px[worst]);
    snapped[e] = FromEntry(entries[e]);
    for (size_t i = 0; i < px.size(); ++i) error[i] = Min(error[i], Distance(px[i], snapped[e]) - own[i]);
  }

  // Order by brightness, so the palette reads as ramps, and assign.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return 2 * a.r5 + 2 * a.g6 + a.b5 < 2 * b.r5 + 2 * b.g6 + b.b5;
  });
  snapped.clear();
  for (const Entry& e : entries) snapped.push_back(FromEntry(e));
  for (size_t i = 0; i < px.size(); ++i) pic.indices[where[i]] = static_cast<uint8_t>(first + Nearest(px[i], snapped));

  for (int i = 0; i < count; ++i) {
    const Entry& e = entries[static_cast<size_t>(i)];
    uint8_t* p = &pic.palette[static_cast<size_t>(3 * (first + i))];
    // 5-bit fields widen by repeating their top bit, so white is (63, 63, 63).
    p[0] = static_cast<uint8_t>(2 * e.r5 + (e.r5 >> 4));
    p[1] = static_cast<uint8_t>(e.g6);
    p[2] = static_cast<uint8_t>(2 * e.b5 + (e.b5 >> 4));
  }
  return pic;
}

}  // namespace artgen

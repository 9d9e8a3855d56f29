#include "xm/card_fit.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "xm/mxm_writer.h"

namespace xm {

namespace {

constexpr int kLowestRelativeNote = -96;  // FastTracker 2's range ends here

// What was done to one sample, for the summary.
struct Change {
  bool to8 = false;
  int halvings = 0;
  uint32_t points = 0, loopStart = 0, loopLength = 0;  // before
  bool was16 = false;
};

// The points the card holds: up to the loop end (WriteMxm keeps no more).
uint64_t CardPoints(const Sample& s) {
  const bool loop = s.loopKind() != Sample::kLoopNone && s.loopLength > 0;
  return loop ? uint64_t{s.loopStart} + s.loopLength : s.data.size();
}

uint64_t CardBytes(const Sample& s) { return CardPoints(s) * (s.is16() ? 2 : 1); }

void ToEightBit(Sample& s) {
  for (int16_t& v : s.data) v = static_cast<int16_t>(std::clamp((v + 128) >> 8, -128, 127));
  s.type = static_cast<uint8_t>(s.type & ~Sample::k16Bit);
}

// Every second point, after a [1 2 1] / 4 low-pass against the octave that
// folds back; the loop keeps its place in the sound. Half the points per
// cycle would sound an octave higher at the same frequency control, so the
// relative note goes an octave down to keep the pitch.
void HalveRate(Sample& s) {
  const size_t n = s.data.size();
  std::vector<int16_t> half((n + 1) / 2);
  for (size_t k = 0; k < half.size(); ++k) {
    const size_t at = 2 * k;
    const int before = s.data[at ? at - 1 : 0], after = s.data[at + 1 < n ? at + 1 : n - 1];
    half[k] = static_cast<int16_t>((before + 2 * s.data[at] + after + 2) >> 2);
  }
  s.data = std::move(half);
  if (s.loopLength > 0) {
    const uint32_t end = std::min<uint32_t>((s.loopStart + s.loopLength + 1) / 2, static_cast<uint32_t>(s.data.size()));
    s.loopStart = std::min<uint32_t>(s.loopStart / 2, end - 1);
    s.loopLength = std::max<uint32_t>(end - s.loopStart, 1);
  }
  s.relativeNote = static_cast<int8_t>(s.relativeNote - 12);
}

std::string Name(size_t i, size_t s, const Sample& smp) {
  std::string name = "instrument " + std::to_string(i + 1) + " sample " + std::to_string(s);
  if (!smp.name.empty()) name += " \"" + smp.name + "\"";
  return name;
}

std::string Loop(uint32_t start, uint32_t length) {
  return std::to_string(start) + "-" + std::to_string(start + length);
}

// Sample offsets count points: a note that plays a halved sample gets its
// 9xx halved as often. The sample of a note follows from its instrument (or
// the channel's last one) along the order list.
uint32_t ScaleOffsets(Module& m, const std::map<std::pair<size_t, size_t>, Change>& done, uint32_t& unclear) {
  std::map<std::tuple<int, int, int>, int> shift;  // pattern, row, channel -> halvings
  std::vector<uint8_t> last(m.channels, 0);
  ForEachPlayedCell(m, [&](int, int p, int r, int c, const Cell& cell) {
    if (cell.instrument) last[c] = cell.instrument;
    if (cell.effect != 9 || !cell.param || cell.note < 1 || cell.note > 96 || !last[c]) return;
    if (last[c] > m.instruments.size()) return;
    const size_t ins = last[c] - 1;
    const size_t smp = m.instruments[ins].sampleMap[cell.note - 1];
    const auto it = done.find({ins, smp});
    const int h = it == done.end() ? 0 : it->second.halvings;
    const auto [at, fresh] = shift.emplace(std::make_tuple(p, r, c), h);
    if (!fresh && at->second != h) ++unclear;
  });
  uint32_t scaled = 0;
  for (const auto& [where, h] : shift) {
    if (!h) continue;
    Cell& cell = m.at(std::get<0>(where), std::get<1>(where), std::get<2>(where));
    cell.param = static_cast<uint8_t>(std::max(1, cell.param >> h));  // 900 would mean "the last offset"
    ++scaled;
  }
  return scaled;
}

}  // namespace

bool FitToCard(Module& m, uint64_t memory, std::vector<std::string>& changes, std::string& error) {
  std::map<std::pair<size_t, size_t>, Change> done;  // instrument, sample
  const auto record = [&](size_t i, size_t s) -> Change& {
    const auto [it, fresh] = done.try_emplace({i, s});
    if (fresh) {
      const Sample& smp = m.instruments[i].samples[s];
      it->second.points = static_cast<uint32_t>(smp.data.size());
      it->second.loopStart = smp.loopStart;
      it->second.loopLength = smp.loopLength;
      it->second.was16 = smp.is16();
    }
    return it->second;
  };
  for (CardLayout layout = LayOutSamples(m); !layout.Fits(memory); layout = LayOutSamples(m)) {
    // The largest sample that can still be reduced the way at hand.
    size_t bestI = 0, bestS = 0;
    uint64_t bestBytes = 0;
    const bool sixteen = layout.longInstrument >= 0 || [&] {
      for (const Instrument& ins : m.instruments)
        for (const Sample& smp : ins.samples)
          if (smp.is16()) return true;
      return false;
    }();
    if (layout.longInstrument >= 0) {
      bestI = static_cast<size_t>(layout.longInstrument), bestS = static_cast<size_t>(layout.longSample);
      bestBytes = 1;
    } else {
      for (size_t i = 0; i < m.instruments.size(); ++i)
        for (size_t s = 0; s < m.instruments[i].samples.size(); ++s) {
          const Sample& smp = m.instruments[i].samples[s];
          if (sixteen ? !smp.is16() : smp.relativeNote - 12 < kLowestRelativeNote || smp.data.size() < 2) continue;
          if (CardBytes(smp) > bestBytes) bestBytes = CardBytes(smp), bestI = i, bestS = s;
        }
    }
    if (!bestBytes) {
      error = "the samples cannot be made to fit " + std::to_string(memory / 1024) +
              " KB: the largest are already too low in relative note to be halved again";
      return false;
    }
    Change& c = record(bestI, bestS);
    Sample& smp = m.instruments[bestI].samples[bestS];
    if (sixteen) {
      ToEightBit(smp);
      c.to8 = true;
    } else {
      HalveRate(smp);
      ++c.halvings;
    }
  }

  for (const auto& [where, c] : done) {
    const Sample& smp = m.instruments[where.first].samples[where.second];
    std::string line = Name(where.first, where.second, smp) + ":";
    if (c.to8) line += " 16-bit to 8-bit" + std::string(c.halvings ? "," : "");
    if (c.halvings)
      line += " rate halved" + (c.halvings > 1 ? " " + std::to_string(c.halvings) + " times" : std::string()) +
              " (relative note -" + std::to_string(12 * c.halvings) + ")";
    line += "; " + std::to_string(c.points) + " points, " + std::to_string(c.points * (c.was16 ? 2 : 1)) +
            " bytes -> " + std::to_string(smp.data.size()) + " points, " +
            std::to_string(smp.data.size() * (smp.is16() ? 2 : 1)) + " bytes";
    if (c.halvings && c.loopLength)
      line += "; loop " + Loop(c.loopStart, c.loopLength) + " -> " + Loop(smp.loopStart, smp.loopLength);
    changes.push_back(line);
  }
  uint32_t unclear = 0;
  if (const uint32_t scaled = ScaleOffsets(m, done, unclear))
    changes.push_back("sample offsets (9xx) halved with their samples in " + std::to_string(scaled) + " cell" +
                      (scaled == 1 ? "" : "s"));
  if (unclear)
    changes.push_back(std::to_string(unclear) +
                      " sample offsets play different samples at different positions: scaled for the first");
  if (!done.empty())
    changes.push_back("the samples now take " + std::to_string(LayOutSamples(m).Bytes()) + " of " +
                      std::to_string(memory) + " bytes of a " + std::to_string(memory / 1024) + " KB card");
  return true;
}

}  // namespace xm

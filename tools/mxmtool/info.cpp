// mxmtool info FILE: the header, order list, patterns, instruments with their
// envelopes, samples and the memory the song takes, as the player reads them.
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "command.h"
#include "music/music.h"
#include "music/mxm_format.h"
#include "music/player.h"

namespace mxmtool {
namespace {

using music::MxmEnvelopePoint;
using music::MxmHeader;
using music::MxmInstrument;
using music::MxmSample;

// Prints a report on one module, working on a copy of the file in memory. Info checks the whole
// module first, then copies the header out and follows its offsets to the patterns, instruments
// and samples; the helpers read through raw pointers without bounds tests, so none of them may run
// before that check. Along the way it adds up pattern and instrument bytes and notes how far each
// sample reaches into card memory. The memory section at the end is built from these totals.
struct PatternStats {
  uint32_t rows = 0, bytes = 0, events = 0, notes = 0;
};

// The file has been checked: every played pattern parses.
PatternStats ScanPattern(const uint8_t* file, uint32_t offset) {
  PatternStats st;
  // Copied bytewise because a pattern may start at an address not aligned for a 32-bit read.
  std::memcpy(&st.rows, file + offset, 4);
  const uint8_t* p = file + offset + 4;
  for (uint32_t r = 0; r < st.rows; ++r) {
    // A row is a run of events closed by a zero byte, so an empty row takes one byte. The flag
    // byte itself is consumed here, before its operands are skipped.
    for (uint8_t d; (d = *p++) != 0;) {
      ++st.events;
      // The top three bits of d tell which operands follow: 0x20 two bytes, 0x40 one, 0x80 two.
      // With d = 0xA0 the event takes 1 + 2 + 2 = 5 bytes. Only a nonzero first byte under 0x20
      // counts as a note.
      if (d & 0x20) {
        if (p[0] != 0) ++st.notes;
        p += 2;
      }
      if (d & 0x40) p += 1;
      if (d & 0x80) p += 2;
    }
  }
  // Includes the four-byte row count and the closing zeros: 64 empty rows make 68 bytes.
  st.bytes = static_cast<uint32_t>(p - (file + offset));
  return st;
}

// `last` is the index of the last point, not a count: 2 prints three points. With 0 the envelope
// is reported as none, and point 0 gives the level.
void PrintEnvelope(const char* name, const MxmEnvelopePoint* points, uint8_t last, const std::string& extra) {
  std::printf("    %s envelope:", name);
  if (last == 0) {
    std::printf(" none (level %u)\n", points[0].value);
    return;
  }
  std::printf(" %u points%s\n      ", last + 1, extra.c_str());
  // Points store the distance to the next one, so the tick is a running sum: lengths 10 and 20 put
  // the first three points at 0, 10 and 30. The last point's length is added but never shown.
  uint32_t at = 0;
  for (uint32_t i = 0; i <= last; ++i) {
    std::printf(" %u:%u", at, points[i].value);
    at += points[i].length;
  }
  std::printf("   (tick:level)\n");
}

// An index past the last point means that the point is not used: 255 with last point 5 gives
// "none".
std::string PointName(uint8_t index, uint8_t last) {
  return index <= last ? std::to_string(index) : std::string("none");
}

// Note ranges that share a sample: "1-48 s0, 49-96 s1".
std::string MapRanges(const uint8_t* map) {
  // The map is indexed from 0 while notes are printed from 1. Only neighbouring notes are joined,
  // so a sample used in two separate spans is listed twice, and a single note prints as "5-5".
  std::string out;
  for (int n = 0; n < 96;) {
    int m = n;
    while (m + 1 < 96 && map[m + 1] == map[n]) ++m;
    if (!out.empty()) out += ", ";
    out += std::to_string(n + 1) + "-" + std::to_string(m + 1) + " s" + std::to_string(map[n]);
    n = m + 1;
  }
  return out;
}

// The card byte after a sample's last (its end address is the guard point's):
// 16-bit addresses are word addresses inside their 256 KB bank.
uint32_t SampleReach(const MxmSample& s) {
  const uint32_t end = music::Address24(s.end);
  if (!(s.mode & music::kModeSixteenBit)) return end + 1;
  // The two bank bits stay in place and the low 17 bits are doubled from words to bytes, which
  // cannot spill into the bank bits. The 2 steps over the last word: 0x45000 gives 0x40000 +
  // 0xA000 + 2 = 0x4A002.
  return ((end & 0xC0000) | ((end & 0x1FFFF) << 1)) + 2;
}

constexpr const char* kInfoHelp =
    "\nPrints an MXM module as the player reads it: the header, the order list, the\n"
    "played patterns, the instruments with their envelopes and samples, and the\n"
    "memory the song takes (in the file, on the card, on a 256 and a 512 KB card).\n\n"
    "  -h, --help   print this help\n\n";

int Info(int argc, char** argv) {
  const bool help = argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"));
  // Anything starting with '-' is taken for an option, so a file with such a name has to be given
  // as "./-name".
  if (argc != 2 || help || argv[1][0] == '-') {
    if (!help && argc == 2) std::fprintf(stderr, "mxmtool info: unknown option %s\n", argv[1]);
    std::fprintf(help ? stdout : stderr, "usage: mxmtool info FILE\n%s%s", help ? kInfoHelp : "", help ? kExitCodesHelp : "");
    return help ? 0 : kExitUsage;
  }
  std::vector<uint8_t> file;
  if (!ReadInput("info", argv[1], file)) return kExitInput;
  char why[music::kWhyBytes];
  if (!music::CheckModule(file.data(), static_cast<uint32_t>(file.size()), why, sizeof why)) {
    std::fprintf(stderr, "mxmtool info: %s: %s\n", argv[1], why);
    return 1;
  }
  MxmHeader h;
  std::memcpy(&h, file.data(), sizeof h);
  const uint8_t* f = file.data();

  std::printf("%s: MXM module, %zu bytes\n", argv[1], file.size());
  std::printf("  song length %u, restart position %u\n", h.songLength, h.restartPosition);
  std::printf("  %u channels, %u instruments\n", h.channelCount, h.instrumentCount);
  // The test for tempo 0 avoids a division by zero; the undivided base is shown then.
  std::printf("  speed %u, tempo %u (tick %u PIT counts)\n", h.initialSpeed, h.initialTempo,
              h.initialTempo ? music::kTickCountsBase / h.initialTempo : music::kTickCountsBase);
  std::printf("  flags 0x%02X: %s pitch%s%s\n", h.flags, (h.flags & music::kFlagLinearPitch) ? "linear" : "period",
              (h.flags & music::kFlagKeepPanning) ? ", instruments keep the channel panning" : "",
              (h.flags & music::kFlagDeltaCoded) ? ", delta-coded samples" : "");
  std::printf("  period limits %d to %d\n", h.lowestPeriod, h.highestPeriod);
  std::printf("  initial panning:");
  for (uint32_t c = 0; c < h.channelCount; ++c) std::printf(" %u", h.initialPan[c]);
  std::printf("\n  sample data at 0x%X: %u bytes 8-bit, %u words 16-bit\n", h.sampleOffset, h.sampleBytes8,
              h.sampleWords16);

  std::printf("\norder list:");
  for (uint32_t p = 0; p < h.songLength; ++p) std::printf("%s%u", p % 16 ? " " : "\n  ", h.orders[p]);
  std::printf("\n\npatterns:\n");
  // The set lists each played pattern once and in number order: orders 3, 0, 3 give 0, 3. Without
  // it, repeats would inflate the pattern total.
  std::set<uint8_t> used(h.orders, h.orders + h.songLength);
  uint64_t patternBytes = 0;
  for (uint8_t n : used) {
    const PatternStats st = ScanPattern(f, h.patterns[n]);
    patternBytes += st.bytes;
    std::printf("  %3u at 0x%06X: %3u rows, %5u bytes, %4u events, %4u notes\n", n, h.patterns[n], st.rows, st.bytes,
                st.events, st.notes);
  }

  std::printf("\ninstruments:\n");
  uint64_t instrumentBytes = 0;
  std::vector<std::pair<std::string, uint32_t>> reach;  // each sample, and the card byte after its last
  // Instruments are numbered from 1, their offset table from 0.
  for (uint32_t n = 1; n <= h.instrumentCount; ++n) {
    MxmInstrument ins;
    std::memcpy(&ins, f + h.instruments[n - 1], sizeof ins);
    instrumentBytes += sizeof ins + uint64_t{ins.sampleCount} * sizeof(MxmSample);
    std::printf("  %3u at 0x%06X: %u samples, fade-out step %u\n", n, h.instruments[n - 1], ins.sampleCount,
                ins.fadeoutStep);
    if (ins.sampleCount) std::printf("    notes: %s\n", MapRanges(ins.sampleMap).c_str());
    const std::string volExtra = ", sustain " + PointName(ins.volSustainPoint, ins.volLastPoint) + ", loop " +
                                 PointName(ins.volLoopStart, ins.volLastPoint) + "-" +
                                 PointName(ins.volLoopEnd, ins.volLastPoint);
    PrintEnvelope("volume", ins.volEnvelope, ins.volLastPoint, volExtra);
    PrintEnvelope("panning", ins.panEnvelope, ins.panLastPoint, "");
    for (uint32_t k = 0; k < ins.sampleCount; ++k) {
      MxmSample s;
      // Sample records lie directly behind their instrument's record, one after another.
      std::memcpy(&s, f + h.instruments[n - 1] + sizeof ins + k * sizeof s, sizeof s);
      // Bit 0x10 is tested before 0x08, so a sample with both set is shown as a bidi loop.
      std::printf("    s%-2u start 0x%05X loop 0x%05X end 0x%05X  %s%s  volume %2u pan %3u pitch %+d/256\n", k,
                  music::Address24(s.start), music::Address24(s.loopStart), music::Address24(s.end),
                  (s.mode & music::kModeSixteenBit) ? "16-bit" : " 8-bit",
                  (s.mode & 0x10) ? " bidi loop" : (s.mode & 0x08) ? " loop     " : "          ", s.volume, s.pan,
                  s.pitchOffset);
      reach.emplace_back(std::to_string(n) + " s" + std::to_string(k), SampleReach(s));
    }
  }

  // Widened to 64 bits before doubling, so that a large word count cannot wrap.
  const uint64_t card = uint64_t{h.sampleBytes8} + 2 * uint64_t{h.sampleWords16};
  std::printf("\nmemory:\n");
  std::printf("  file %zu bytes: header %zu, played patterns %llu, instruments %llu, sample data %llu\n", file.size(),
              sizeof(MxmHeader), static_cast<unsigned long long>(patternBytes),
              static_cast<unsigned long long>(instrumentBytes), static_cast<unsigned long long>(card));
  std::printf("  card sample memory %llu of 1048576 bytes (%.1f%%)\n", static_cast<unsigned long long>(card),
              100.0 * static_cast<double>(card) / 1048576.0);
  // A smaller card holds the memory's first 256 or 512 KB: the samples that
  // lie (partly) beyond are not heard on it.
  for (const uint32_t kb : {256u, 512u}) {
    // `end` is one past the last byte, so a sample ending at exactly 262144 still fits on a 256 KB
    // card and one at 262145 does not.
    std::string beyond;
    for (const auto& [name, end] : reach)
      if (end > kb * 1024) beyond += (beyond.empty() ? "" : ", ") + name;
    if (beyond.empty())
      std::printf("  on a %u KB card: fits\n", kb);
    else
      std::printf("  on a %u KB card: instruments %s do not fit (mxmtool convert --fit --gus-memory %u)\n", kb,
                  beyond.c_str(), kb);
  }
  std::printf("  player state %zu bytes (with its %zu-byte stack) of the %u cleared\n", sizeof(music::PlayerState),
              sizeof(music::PlayerState::interruptStack), music::kPlayerAreaBytes);
  return 0;
}

const Register kInfo{Command{"info", "info FILE", "print a module's header, orders, patterns, instruments, samples", Info}};

}  // namespace
}  // namespace mxmtool

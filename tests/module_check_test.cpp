/*
 * Tests music::CheckModule, which decides whether the bytes of a song file can be played and gives
 * a reason when they cannot. All cases start from one small valid song, which is changed either
 * before it is turned into bytes or afterwards. One table lists damaged files with a piece of the
 * expected reason, the other lists unusual files that must still be accepted. Further checks cover
 * the reason's buffer: it is cut to the given size, and emptied when the file passes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "music/music.h"
#include "support/mxm_builder.h"

namespace mxmtest {
namespace {

// A small valid song: two patterns, one instrument with an 8-bit and a
// 16-bit sample, 64 bytes and 32 words of sample data.
Module Valid() {
  Module m;
  m.channels = 4;
  // Three positions that play two patterns. A restart position of 3 is thus the first one outside
  // the song.
  m.orders = {0, 1, 0};
  m.patterns.push_back(Pattern(4).At(0, Ev(0).Note(49, 1).Vol(0x40)).At(0, Ev(3).Fx(0x0A, 1)).At(3, Ev(1).Note(97)));
  m.patterns.push_back(Pattern(2).At(1, Ev(2).Note(60, 1).Fx(0x0D, 0)));
  Instrument ins = Instrument::Simple(0, 64);
  ins.samples.push_back(Sample{32, 40, 63, 0x04 | 0x08, 64, 128, 0});  // words 0..63 of the 16-bit part at 64
  // Gives one entry of the instrument's map to the second sample; sample numbers count from 0.
  ins.map[59] = 1;
  // Three points, so the last one is number 2, the number quoted when a loop goes beyond it.
  ins.volume = Envelope{{{4, 64}, {4, 32}, {0, 0}}, 1, 0, 1};
  m.instruments.push_back(ins);
  // 64 bytes and 32 words make a block of 128 bytes. The limits tested below follow from that: an
  // end of 129 in bytes, or of 65 in words, is the first that does not fit.
  m.samples8.assign(64, 1);
  m.samples16.assign(32, 2);
  return m;
}

// Copies four bytes in the host's byte order, and works at offsets that are not a multiple of 4.
// The offset is not checked, so at + 4 must lie within the file.
void Put32(std::vector<uint8_t>& f, size_t at, uint32_t v) { std::memcpy(&f[at], &v, 4); }
uint32_t Read32(const std::vector<uint8_t>& f, size_t at) {
  uint32_t v;
  std::memcpy(&v, &f[at], 4);
  return v;
}

struct Damage {
  const char* name;
  // Called when the test runs, and builds a new file at each call.
  std::function<std::vector<uint8_t>()> make;
  const char* why;  // part of the reason given
};

// Changes the description before Build lays out the file, so the offsets still match the contents
// and the edited value is what is wrong.
std::vector<uint8_t> Built(std::function<void(Module&)> edit) {
  Module m = Valid();
  edit(m);
  return m.Build();
}
// Changes the finished bytes, for offsets and sizes that contradict the file. The module is handed
// over as well because its layout tells where Build put the patterns and instruments.
std::vector<uint8_t> Patched(std::function<void(Module&, std::vector<uint8_t>&)> patch) {
  Module m = Valid();
  std::vector<uint8_t> f = m.Build();
  patch(m, f);
  return f;
}

// Offsets used in the patches: the instrument count is at 0x14, the sample data's position at
// 0x1C, its length in bytes at 0x20 and in words at 0x24. The instrument offsets start at 0x150
// and the pattern offsets at 0x350; 256 of the latter at 4 bytes each end at 1872, the header size
// in the messages. A count of 0x80000000 words doubles to 2^32 bytes, which is 0 in 32 bits, so a
// sum done in 32 bits would let it pass.
const Damage kDamages[] = {
    {"TruncatedHeader", [] { return Patched([](Module&, auto& f) { f.resize(1000); }); },
     "the header is cut short (1000 of 1872 bytes)"},
    {"EmptyFile", [] { return std::vector<uint8_t>{}; }, "the header is cut short (0 of 1872 bytes)"},
    {"WrongMagic", [] { return Patched([](Module&, auto& f) { f[3] = 'X'; }); }, "not an MXM module"},
    {"NoPositions", [] { return Built([](Module& m) { m.songLength = 0; }); }, "song length 0 is not 1 to 256"},
    {"TooManyPositions", [] { return Built([](Module& m) { m.songLength = 257; }); }, "song length 257"},
    {"RestartPastTheSong", [] { return Built([](Module& m) { m.restart = 3; }); },
     "restart position 3 is past the song's 3 positions"},
    {"NoChannels", [] { return Built([](Module& m) { m.channels = 0; }); }, "0 channels (1 to 32)"},
    {"TooManyChannels", [] { return Built([](Module& m) { m.channels = 33; }); }, "33 channels"},
    {"TooManyInstruments", [] { return Patched([](Module&, auto& f) { Put32(f, 0x14, 129); }); },
     "129 instruments (at most 128)"},
    {"SampleDataPastTheEnd", [] { return Patched([](Module&, auto& f) { f.resize(f.size() - 1); }); },
     "the sample data run past the end of the file"},
    {"SampleWordsWrapping", [] { return Patched([](Module&, auto& f) { Put32(f, 0x24, 0x80000000u); }); },
     "the sample data run past"},
    {"SampleOffsetPastTheEnd", [] { return Patched([](Module&, auto& f) { Put32(f, 0x1C, 0xFFFFFFF0u); }); },
     "the sample data run past"},
    {"PatternOffsetPastTheEnd",
     [] { return Patched([](Module&, auto& f) { Put32(f, 0x350 + 4, static_cast<uint32_t>(f.size() - 2)); }); },
     "pattern 1 lies past the end of the file"},
    {"PatternWithoutRows", [] { return Built([](Module& m) { m.patterns[1].rows = 0; }); }, "pattern 1 has no rows"},
    {"RowRunsPastItsPattern",
     [] {
       return Patched([](Module& m, auto& f) {
         // Pattern 1 becomes the file's tail: 2 rows there, 1000 claimed.
         f.resize(m.layout.instruments[0]);
         // Without instruments and sample data there is nothing else in the shortened file to
         // object to. Rows count from 0, so after the two real rows the first missing one is row
         // 2.
         Put32(f, 0x14, 0);
         Put32(f, 0x1C, 0);
         Put32(f, 0x20, 0);
         Put32(f, 0x24, 0);
         Put32(f, m.layout.patterns[1], 1000);
       });
     },
     "pattern 1 row 2 runs past the end of the file"},
    {"EventCutShort",
     [] {
       Module m = Valid();
       m.patterns[1].raw = {0x00, 0xE2, 60, 1, 0x40};  // row 1: the effect bytes are missing
       // With nothing behind the patterns the event ends at the end of the file. Otherwise the
       // missing bytes would be read from whatever came next.
       m.instruments.clear();
       m.samples8.clear();
       m.samples16.clear();
       return m.Build();
     },
     "pattern 1 row 1 runs past the end of the file"},
    {"Channel31InA4ChannelSong",
     [] { return Built([](Module& m) { m.patterns[0].At(2, Ev(31).Note(49, 1)); }); },
     "pattern 0 row 2 has an event for channel 31 of a 4-channel song"},
    {"ChannelsOutOfOrder",
     [] { return Built([](Module& m) { m.patterns[0].At(1, Ev(2).Vol(0x20)).At(1, Ev(1).Vol(0x20)); }); },
     "pattern 0 row 1 has its events out of channel order"},
    {"SameChannelTwice",
     [] { return Built([](Module& m) { m.patterns[1].At(0, Ev(2).Vol(0x20)).At(0, Ev(2).Vol(0x20)); }); },
     "pattern 1 row 0 has its events out of channel order"},
    {"NoteAbove97", [] { return Built([](Module& m) { m.patterns[1].At(0, Ev(1).Note(98, 1)); }); },
     "pattern 1 row 0 has note 98 (notes are 1 to 97)"},
    {"InstrumentPastTheEnd",
     [] { return Patched([](Module&, auto& f) { Put32(f, 0x150, static_cast<uint32_t>(f.size() - 100)); }); },
     "instrument 1 lies past the end of the file"},
    {"SampleHeadersPastTheEnd", [] { return Built([](Module& m) { m.instruments[0].sampleCount = 40; }); },
     "instrument 1: its 40 sample headers run past the end of the file"},
    {"HugeSampleCount", [] { return Built([](Module& m) { m.instruments[0].sampleCount = 0xFFFFFFFFu; }); },
     "sample headers run past"},
    {"ThirteenVolumeEnvelopePoints", [] { return Built([](Module& m) { m.instruments[0].volume.lastPoint = 12; }); },
     "instrument 1 has a volume envelope of 13 points (at most 12)"},
    {"ThirteenPanningEnvelopePoints",
     [] { return Built([](Module& m) { m.instruments[0].panning.lastPoint = 12; }); },
     "instrument 1 has a panning envelope of 13 points"},
    {"LoopBeyondTheLastPoint",
     [] { return Built([](Module& m) { m.instruments[0].volume.loopStart = 5; }); },
     "instrument 1: its volume envelope loops to point 5 past its last point 2"},
    {"SampleEndPastTheBlock", [] { return Built([](Module& m) { m.instruments[0].samples[0].end = 129; }); },
     "instrument 1 sample 0 points past the end of the sample data"},
    {"SampleStartPastTheBlock",
     [] { return Built([](Module& m) { m.instruments[0].samples[0].start = 0xFFFFFF; }); },
     "instrument 1 sample 0 points past"},
    // Found by the fuzzer: a delta-coded sample block laid over the instrument
    // record passed the check, then decoding rewrote the instrument's sample
    // count and the player read sample headers past the end of the file.
    {"DeltaBlockOverTheInstruments",
     [] {
       return Patched([](Module&, auto& f) {
         // The block runs from the instrument record exactly to the end of the file, so a test of
         // its bounds alone finds nothing wrong.
         const uint32_t instrument = Read32(f, 0x150);
         Put32(f, 0x1C, instrument);
         Put32(f, 0x20, static_cast<uint32_t>(f.size()) - instrument);
         Put32(f, 0x24, 0);
         f[0x1A] |= 0x04;
       });
     },
     "instrument 1"},
    {"SampleBlockOverTheHeader",
     [] { return Patched([](Module&, auto& f) { Put32(f, 0x1C, 0x100); }); },
     "the sample data overlap the header"},
    // 16-bit addresses count words: word 65 is byte 130 of a 128-byte block.
    {"SixteenBitSamplePastTheBlock", [] { return Built([](Module& m) { m.instruments[0].samples[1].end = 65; }); },
     "instrument 1 sample 1 points past the end of the sample data"},
};

class ModuleCheck : public ::testing::TestWithParam<Damage> {};

TEST_P(ModuleCheck, RefusesWithAReason) {
  const std::vector<uint8_t> f = GetParam().make();
  // The check must leave the file as it was, also when it refuses it part way through.
  const std::vector<uint8_t> before = f;
  char why[music::kWhyBytes];
  // For the empty file data() may be null, so the size has to be tested before a byte is read.
  EXPECT_FALSE(music::CheckModule(f.data(), static_cast<uint32_t>(f.size()), why, sizeof why));
  // Looks for a part of the text only, so several table entries can leave out the numbers.
  EXPECT_NE(std::string(why).find(GetParam().why), std::string::npos) << "why: " << why;
  EXPECT_EQ(f, before);
}

// The entry's name becomes part of the test's name, so it must be unique in its table and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Damaged, ModuleCheck, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

// The reason goes into the caller's buffer and no further: cut short, ended.
TEST(ModuleCheckReason, IsCutShortToTheBuffer) {
  const std::vector<uint8_t> f = Built([](Module& m) { m.instruments[0].samples[0].end = 129; });
  // Longer than the size of 8 passed below, so that a write past the stated end hits a known 'x'.
  char why[12];
  std::memset(why, 'x', sizeof why);
  EXPECT_FALSE(music::CheckModule(f.data(), static_cast<uint32_t>(f.size()), why, 8));
  // Seven characters and the terminating zero fill the 8 bytes.
  EXPECT_STREQ(why, "instrum");
  EXPECT_EQ(why[8], 'x');
  EXPECT_FALSE(music::CheckModule(f.data(), static_cast<uint32_t>(f.size()), why, 0)) << "no room: nothing written";
}

struct Fine {
  const char* name;
  std::function<void(Module&)> edit;
};

class ModuleCheckAccepts : public ::testing::TestWithParam<Fine> {};

TEST_P(ModuleCheckAccepts, ValidVariations) {
  Module m = Valid();
  GetParam().edit(m);
  const std::vector<uint8_t> f = m.Build();
  // Starts with text in it, to show that success empties the buffer and does not merely leave it
  // alone.
  char why[music::kWhyBytes] = "stale";
  EXPECT_TRUE(music::CheckModule(f.data(), static_cast<uint32_t>(f.size()), why, sizeof why)) << why;
  EXPECT_STREQ(why, "");
}

// Several entries are the allowed neighbours of damaged ones: 32 channels against 33, 12 envelope
// points against 13, and a 16-bit sample end of 64 against 65.
const Fine kFine[] = {
    {"AsBuilt", [](Module&) {}},
    // Only the patterns of the song's positions are followed.
    {"UnplayedPatternIsNotRead", [](Module& m) { m.patterns.push_back(Pattern(0)); }},
    {"OrderEntriesPastTheSongAreNotRead", [](Module& m) { m.orders.push_back(7); m.songLength = 3; }},
    // An offset of 0 is the module itself, which may well parse.
    {"ThirtyTwoChannels", [](Module& m) { m.channels = 32; m.patterns[0].At(1, Ev(31).Vol(0x10)); }},
    {"SampleNumbersPastTheCountPlayNothing", [](Module& m) { m.instruments[0].map[10] = 200; }},
    {"SustainAndLoopNeverReached",
     [](Module& m) {
       m.instruments[0].volume.sustain = 0xFF;
       // A loop start past the last point is refused above, but here the loop end is out of reach
       // as well, so the loop is never taken.
       m.instruments[0].volume.loopStart = 0xFF;
       m.instruments[0].volume.loopEnd = 0xFF;
     }},
    {"TwelvePoints", [](Module& m) { m.instruments[0].volume.points.assign(12, Point{1, 10}); }},
    {"SampleEndAtTheBlockEnd", [](Module& m) { m.instruments[0].samples[1].end = 64; }},
    {"NoInstruments", [](Module& m) { m.instruments.clear(); }},
    {"EmptySampleData",
     [](Module& m) {
       // The instrument has to go too, since its samples would point past the end of an empty
       // block.
       m.instruments.clear();
       m.samples8.clear();
       m.samples16.clear();
     }},
};

INSTANTIATE_TEST_SUITE_P(Valid, ModuleCheckAccepts, ::testing::ValuesIn(kFine),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mxmtest

// Fitting a module's samples to the card (mxmtool convert --fit), and what
// mxmtool tells about modules that do not fit.
#include "xm/card_fit.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/wav_file.h"
#include "xm/mxm_writer.h"
#include "xm/xm_writer.h"

namespace xm {
namespace {

// A sample of n points: a slow ramp (every value twice), 8 or 16 bits.
Sample Ramp(size_t n, bool sixteen) {
  Sample s;
  if (sixteen) s.type = Sample::k16Bit;
  for (size_t k = 0; k < n; ++k) {
    // Points come in equal pairs: k = 0 and 1 give -100, k = 398 and 399 give 99, and k = 400
    // starts again at -100.
    const int v = static_cast<int>((k / 2) % 200) - 100;
    // The 16-bit values run from -29923 to 29777, so they stay inside int16_t.
    s.data.push_back(static_cast<int16_t>(sixteen ? v * 300 + 77 : v));
  }
  return s;
}

// One channel per instrument; instrument i plays its sample 0 at row 0.
Module WithSamples(std::vector<Sample> samples) {
  Module m;
  m.channels = static_cast<uint16_t>(samples.size());
  m.patterns.resize(1);
  // The cells must be in place before at() writes to them: 64 rows with one cell per channel.
  m.patterns[0].cells.assign(64 * m.channels, Cell{});
  for (size_t i = 0; i < samples.size(); ++i) {
    Instrument ins;
    ins.samples.push_back(std::move(samples[i]));
    m.instruments.push_back(std::move(ins));
    // Cells number instruments from 1, since 0 means that none is given, hence i + 1.
    m.at(0, 0, static_cast<int>(i)) = {49, static_cast<uint8_t>(i + 1), 0, 0, 0};
  }
  return m;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

TEST(CardFit, SixteenBitSamplesBecomeEightBitWhileThatIsEnough) {
  // A 16-bit sample longer than a bank, a smaller 16-bit one, and for a
  // 512 KB card an 8-bit one larger than either: the 16-bit ones go first,
  // and only as many as needed.
  struct Case {
    uint64_t memory;
    std::vector<Sample> samples;
    std::vector<bool> eightBitAfter;
  };
  // First case: 140000 16-bit points take 280000 bytes, more than the 262144 of a bank, and 140000
  // once they are 8-bit, so the short sample can keep its 16 bits. Second case: about 300000 +
  // 240000 + 4000 bytes exceed 524288, and reducing the middle sample alone brings them to about
  // 424000.
  const Case cases[] = {
      {kCardMemory, {Ramp(140000, true), Ramp(1000, true)}, {true, false}},
      {512 * 1024, {Ramp(300000, false), Ramp(120000, true), Ramp(2000, true)}, {true, true, false}},
  };
  for (const Case& c : cases) {
    // The module gets copies, so c.samples keeps the points from before the fit for the comparison
    // below.
    Module m = WithSamples(c.samples);
    // A module that fitted already would leave FitToCard nothing to prove.
    ASSERT_FALSE(LayOutSamples(m).Fits(c.memory));
    std::vector<std::string> changes;
    std::string error;
    ASSERT_TRUE(FitToCard(m, c.memory, changes, error)) << error;
    EXPECT_TRUE(LayOutSamples(m).Fits(c.memory));
    SCOPED_TRACE(Joined(changes));
    for (size_t i = 0; i < c.samples.size(); ++i) {
      const Sample& before = c.samples[i];
      const Sample& after = m.instruments[i].samples[0];
      EXPECT_EQ(!after.is16(), c.eightBitAfter[i]) << i;
      EXPECT_EQ(after.relativeNote, 0) << i;  // no rate was halved
      if (before.is16() && !after.is16()) {
        ASSERT_EQ(after.data.size(), before.data.size());
        // Adding 128 before the shift rounds to the nearest step: -29923 becomes -117, where a
        // bare shift gives the same, while 29777 becomes 116. The ramp's peak stays well under
        // 127, so no value here needs clamping.
        for (size_t k = 0; k < before.data.size(); k += 997)
          EXPECT_EQ(after.data[k], (before.data[k] + 128) >> 8) << k;
        EXPECT_NE(Joined(changes).find("instrument " + std::to_string(i + 1) + " sample 0: 16-bit to 8-bit"),
                  std::string::npos);
      }
    }
    // The layout check is not enough by itself: the writer has to accept the fitted module as
    // well.
    std::vector<uint8_t> out;
    ConvertReport report;
    EXPECT_TRUE(WriteMxm(m, out, report, error)) << error;
  }
}

TEST(CardFit, HalvedRateKeepsPitchLoopAndOffsets) {
  Sample big = Ramp(700000, false), other = Ramp(500000, false);
  big.type = Sample::kLoopForward;
  big.loopStart = 100000;
  big.loopLength = 500001;
  big.relativeNote = -3;
  Module m = WithSamples({big, other});
  // Offsets: with the big sample's instrument given, carried from row 0, and
  // on the other sample, which keeps its rate.
  m.at(0, 0, 0).effect = 9, m.at(0, 0, 0).param = 0x40;
  m.at(0, 8, 0) = {50, 0, 0, 9, 0x21};
  m.at(0, 16, 0) = {50, 0, 0, 9, 0x01};
  m.at(0, 0, 1).effect = 9, m.at(0, 0, 1).param = 0x40;
  std::vector<std::string> changes;
  std::string error;
  ASSERT_TRUE(FitToCard(m, kCardMemory, changes, error)) << error;
  SCOPED_TRACE(Joined(changes));
  const Sample& half = m.instruments[0].samples[0];
  EXPECT_EQ(half.relativeNote, -15);  // an octave down: half the points per cycle would sound an octave up
  ASSERT_EQ(half.data.size(), 350000u);
  for (size_t k = 1; k < half.data.size(); k += 1009)
    if ((2 * k) % 400 > 1 && (2 * k) % 400 < 398) EXPECT_EQ(half.data[k], big.data[2 * k]) << k;  // off the ramp's wrap
  EXPECT_EQ(half.loopStart, 50000u);
  EXPECT_EQ(half.loopLength, 250001u);
  EXPECT_EQ(m.instruments[1].samples[0].data.size(), 500000u);  // 350000 + 500000 bytes fit
  EXPECT_EQ(m.at(0, 0, 0).param, 0x20);
  EXPECT_EQ(m.at(0, 8, 0).param, 0x10);
  EXPECT_EQ(m.at(0, 16, 0).param, 0x01);  // never 900, which repeats the last offset
  EXPECT_EQ(m.at(0, 0, 1).param, 0x40);
  const std::string text = Joined(changes);
  EXPECT_NE(text.find("instrument 1 sample 0: rate halved (relative note -12); 700000 points, 700000 bytes -> "
                      "350000 points, 350000 bytes; loop 100000-600001 -> 50000-300001"),
            std::string::npos);
  EXPECT_NE(text.find("sample offsets (9xx) halved with their samples in 3 cells"), std::string::npos);
  EXPECT_NE(text.find("the samples now take"), std::string::npos);
}

TEST(CardFit, RefusesWhatCannotBeHalvedFurther) {
  Sample s = Ramp(600000, false);
  s.relativeNote = -90;
  Module m = WithSamples({s, s});
  std::vector<std::string> changes;
  std::string error;
  EXPECT_FALSE(FitToCard(m, kCardMemory, changes, error));
  EXPECT_NE(error.find("too low in relative note"), std::string::npos) << error;
}

#ifdef HORIZON_MXMTOOL
struct ToolRun {
  int code = -1;
  std::string out;
};

// Runs the tool through the shell with stderr joined to stdout, so out holds messages and errors
// alike. The output is read to its end before pclose, which waits for the command and yields its
// status.
ToolRun Mxmtool(const std::string& args) {
  ToolRun r;
  if (std::FILE* p = popen((std::string(HORIZON_MXMTOOL) + " " + args + " 2>&1").c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return r;
}

TEST(MxmtoolFit, ConvertNamesTheOptionAndFitsWithIt) {
  // The process id keeps test processes running at the same time out of each other's directory.
  const auto dir = std::filesystem::temp_directory_path() / ("card_fit_test_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string in = (dir / "in.xm").string(), out = (dir / "out.mxm").string();
  const auto bytes = WriteXm(WithSamples({Ramp(140000, true), Ramp(30000, false)}));
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // tool opens it.
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<std::streamsize>(bytes.size()));

  ToolRun r = Mxmtool("convert " + in + " " + out);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("does not fit one 256 KB bank of the card (--fit reduces the samples until they fit)"),
            std::string::npos)
      << r.out;
  // A refused conversion must leave no output file behind.
  EXPECT_FALSE(std::filesystem::exists(out));

  r = Mxmtool("convert --fit " + in + " " + out);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("fitted: instrument 1 sample 0: 16-bit to 8-bit; 140000 points, 280000 bytes -> 140000 "
                       "points, 140000 bytes"),
            std::string::npos)
      << r.out;
  // 140001 + 30001 bytes: beyond 128 KB, inside 256 KB; info says which samples a smaller card loses.
  r = Mxmtool("info " + out);
  EXPECT_NE(r.out.find("card sample memory 170016 of 1048576 bytes"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("on a 256 KB card: fits"), std::string::npos) << r.out;

  // Exit code 2 sets this apart from the module refused above, which gives 1.
  r = Mxmtool("convert --fit --gus-memory 128 " + in + " " + out);
  EXPECT_EQ(r.code, 2);
  std::filesystem::remove_all(dir);
}

// The pitch heard, not a header field: a looped sine of 64 points per cycle
// through the player and the emulated card, unfitted on a 1 MB card and
// fitted to a 256 KB one. The card steps its frequency control by 2/1024 of a
// point per output frame, so a voice is held to the nearest even control
// value below the wanted one: a halved sample, whose control is half as
// large, may sound up to that one step flat.
TEST(MxmtoolFit, HalvedSamplesSoundAtTheOriginalsPitch) {
  struct Case {
    uint32_t points;
    int halvings;
    uint8_t note;
  };
  const Case cases[] = {{400000, 1, 49}, {400000, 1, 61}, {400000, 1, 73},
                        {800000, 2, 49}, {800000, 2, 61}, {800000, 2, 73}};
  const auto dir = std::filesystem::temp_directory_path() / ("card_fit_pitch_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto path = [&](const char* name) { return (dir / name).string(); };
  for (const Case& c : cases) {
    SCOPED_TRACE("note " + std::to_string(c.note) + ", " + std::to_string(c.halvings) + " halvings");
    Sample sine;
    sine.type = Sample::kLoopForward;
    sine.loopLength = c.points;
    for (uint32_t k = 0; k < c.points; ++k)
      sine.data.push_back(static_cast<int16_t>(std::lround(100 * std::sin(2 * M_PI * k / 64))));
    Module m = WithSamples({sine});
    m.at(0, 0, 0).note = c.note;
    const auto bytes = WriteXm(m);
    std::ofstream(path("sine.xm"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_EQ(Mxmtool("convert " + path("sine.xm") + " " + path("whole.mxm")).code, 0);
    const ToolRun fit = Mxmtool("convert --fit --gus-memory 256 " + path("sine.xm") + " " + path("fitted.mxm"));
    ASSERT_EQ(fit.code, 0) << fit.out;
    EXPECT_NE(fit.out.find(c.halvings == 1 ? "rate halved (" : "rate halved 2 times"), std::string::npos) << fit.out;
    // The summaries name the card fitted to.
    EXPECT_NE(fit.out.find("the samples now take 200016 of 262144 bytes of a 256 KB card"), std::string::npos)
        << fit.out;
    EXPECT_NE(fit.out.find("(200016 of 262144 bytes, a 256 KB card)"), std::string::npos) << fit.out;
    ASSERT_EQ(Mxmtool("play " + path("whole.mxm") + " --wav " + path("whole.wav") + " --seconds 1.5").code, 0);
    ASSERT_EQ(Mxmtool("play --gus-memory 256 " + path("fitted.mxm") + " --wav " + path("fitted.wav") + " --seconds 1.5")
                  .code,
              0);
    testwav::Wav whole, fitted;
    ASSERT_TRUE(testwav::ReadWav(dir / "whole.wav", whole));
    ASSERT_TRUE(testwav::ReadWav(dir / "fitted.wav", fitted));
    const double f0 = testwav::ToneHz(whole, 0, 0.1, 0.1), f1 = testwav::ToneHz(fitted, 0, 0.1, 0.1);
    ASSERT_GT(f0, 0);
    ASSERT_GT(f1, 0);
    const double cents = 1200 * std::log2(f1 / f0);
    const double control = f1 * (64 >> c.halvings) * 1024 / fitted.rate;  // the fitted voice's frequency control
    const double step = 1200 * std::log2((control + 2) / control);
    EXPECT_LE(cents, 1) << f0 << " Hz unfitted, " << f1 << " Hz fitted";
    EXPECT_GE(cents, -step - 1) << f0 << " Hz unfitted, " << f1 << " Hz fitted";
  }
  std::filesystem::remove_all(dir);
}

TEST(MxmtoolFit, InfoNamesTheSamplesASmallerCardLoses) {
  const auto dir = std::filesystem::temp_directory_path() / ("card_fit_info_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string out = (dir / "big.mxm").string();
  std::vector<uint8_t> mxm;
  ConvertReport report;
  std::string error;
  // Written without fitting: the three samples take 600003 bytes, which the full card holds but
  // the smaller ones do not.
  ASSERT_TRUE(WriteMxm(WithSamples({Ramp(200000, false), Ramp(200000, false), Ramp(200000, false)}), mxm, report,
                       error));
  std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(mxm.data()),
                                             static_cast<std::streamsize>(mxm.size()));
  const ToolRun r = Mxmtool("info " + out);
  EXPECT_EQ(r.code, 0);
  // Samples at 0, 200001 and 400002 bytes, each 200001 long.
  EXPECT_NE(r.out.find("on a 256 KB card: instruments 2 s0, 3 s0 do not fit (mxmtool convert --fit --gus-memory 256)"),
            std::string::npos)
      << r.out;
  // 512 KB is 524288 bytes: the second sample ends at 400002, inside it, and the third at 600003,
  // beyond it. With 256 KB, or 262144 bytes, only the first fits.
  EXPECT_NE(r.out.find("on a 512 KB card: instruments 3 s0 do not fit"), std::string::npos) << r.out;
  std::filesystem::remove_all(dir);
}
#endif

}  // namespace
}  // namespace xm

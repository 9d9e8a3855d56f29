// --record through Debian's ffmpeg, checked with ffprobe and by decoding the
// film again; --frames and --dump-frames beside it. Skipped without ffmpeg.
#include "host/recorder.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/mxm_builder.h"
#include "support/output_targets.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// Output of a command line made of fixed words and our own temporary paths.
std::string Capture(const std::string& cmd, int* code = nullptr) {
  std::string out;
  if (std::FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int status = pclose(p);
    if (code) *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return out;
}

std::string Probe(const fs::path& file, const std::string& entries) {
  std::string s = Capture("ffprobe -v error -select_streams v:0 -show_entries " + entries +
                          " -of default=noprint_wrappers=1:nokey=1 '" + file.string() + "'");
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

class Recording : public ::testing::Test {
 protected:
  void SetUp() override {
    if (FindFfmpeg().empty() || Capture("command -v ffprobe").empty()) GTEST_SKIP() << "no ffmpeg/ffprobe";
    dir_ = fs::temp_directory_path() / ("horizon-recorder-test-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // A module of `orders` patterns of 16 rows (about 1.9 s each) and a mask.
  fs::path Data(int orders) {
    const fs::path data = dir_ / "data";
    fs::create_directories(data);
    mxmtest::Module song;
    song.instruments.push_back(mxmtest::Instrument::Simple(0, 64));
    song.samples8.assign(64, 0);
    song.patterns.push_back(mxmtest::Pattern(16));
    song.orders.assign(static_cast<size_t>(orders), 0);
    const std::vector<uint8_t> file = song.Build();
    std::ofstream(data / "module.mxm", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    std::ofstream(data / "ball.raw", std::ios::binary) << std::string(65536, '\x40');
    return data;
  }

  int Horizon(const std::string& args, std::string* err = nullptr, const std::string& env = "") {
    int code = -1;
    const std::string e = Capture(env + " '" + std::string(HORIZON_BINARY) + "' " + args + " 2>&1 >/dev/null", &code);
    if (err) *err = e;
    return code;
  }

  fs::path dir_;
};

// A picture that shows `k` in binary: one black or white stripe per bit.
platform::Picture Stripes(int k) {
  platform::Picture pic;
  pic.Resize(6, 1);
  for (int bit = 0; bit < 6; ++bit)
    std::fill_n(pic.rgb.begin() + bit * 3, 3, static_cast<uint8_t>((k >> (5 - bit)) & 1 ? 255 : 0));
  return pic;
}

// The film decoded again: which stripes number each frame shows.
std::vector<int> ShownNumbers(const fs::path& film) {
  const std::string rgb =
      Capture("ffmpeg -v error -i '" + film.string() + "' -fps_mode passthrough -vf scale=6:1:flags=area -pix_fmt rgb24 -f rawvideo -");
  std::vector<int> shown;
  for (size_t n = 0; (n + 1) * 18 <= rgb.size(); ++n) {
    int k = 0;
    for (int bit = 0; bit < 6; ++bit) k = k * 2 + (static_cast<uint8_t>(rgb[(n * 6 + bit) * 3]) > 128);
    shown.push_back(k);
  }
  return shown;
}

std::vector<long long> Numbers(const std::string& lines) {
  std::vector<long long> v;
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) v.push_back(std::stoll(line));
  return v;
}

// Retraces of a 70 Hz mode, a 60 Hz mode set at an odd moment, and 70 Hz
// again: each retrace is one frame of the film, at its own time, none shown
// twice; the sound's click at one retrace is heard with its picture. The MP4
// counts PIT ticks; Matroska counts milliseconds, each time the nearest.
TEST_F(Recording, EachRetraceIsOneFrameAtItsOwnTime) {
  struct Case {
    const char* name;
    const char* size;
    double tick;  // the film's clock unit in PIT counts
  };
  const Case cases[] = {{"retraces.mp4", "1280\n960", 1.0}, {"retraces.mkv", "640\n480", platform::kPitHz / 1000.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path out = dir_ / c.name;
    Recorder r;
    std::string error;
    ASSERT_TRUE(r.Open(out.string(), 23, error)) << error;
    std::vector<platform::Clock> retraces;
    const auto run = [&](platform::Clock origin, uint32_t hz, int count) {
      for (int k = 1; k <= count; ++k) retraces.push_back(origin + k * platform::kPitHz / hz);
    };
    run(0, 70, 20);
    run(retraces.back() + 5000, 60, 25);
    run(retraces.back() + 123, 70, 12);
    const size_t click = 30;  // the retrace whose picture comes with a click
    platform::Clock soundAt = 0;
    const std::shared_ptr<WavWriter> card = r.CardSound();
    r.SetSound({card ? 0 : Recorder::kSoundRate, [&](platform::Clock upTo, std::vector<int16_t>& samples) {
                  for (; soundAt < upTo; soundAt += platform::kPitHz / Recorder::kSoundRate) {
                    const bool loud = soundAt >= retraces[click] && soundAt < retraces[click] + platform::kPitHz / 100;
                    const int16_t v[2] = {static_cast<int16_t>(loud ? 20000 : 0), v[0]};
                    if (card) card->Put(v, 1, 14);  // 14 voices: 44100 Hz
                    else samples.insert(samples.end(), v, v + 2);
                  }
                }});
    for (size_t k = 0; k < retraces.size(); ++k) r.Retrace(retraces[k], Stripes(static_cast<int>(k) + 1));
    const platform::Clock end = retraces.back() + 40000;
    ASSERT_TRUE(r.Finish(end, error)) << error;
    ASSERT_TRUE(fs::exists(out));
    for (const auto& f : fs::directory_iterator(dir_))
      EXPECT_EQ(f.path().string().find(".part"), std::string::npos) << f.path();
    EXPECT_EQ(Probe(out, "stream=width,height"), c.size);
    EXPECT_EQ(Probe(out, "stream=time_base"), c.tick == 1.0 ? "1/1193182" : "1/1000");

    // Black from the start of the film, then every retrace once, in order.
    const std::vector<int> shown = ShownNumbers(out);
    ASSERT_EQ(shown.size(), retraces.size() + 1);
    for (size_t n = 0; n < shown.size(); ++n) EXPECT_EQ(shown[n], static_cast<int>(n)) << "frame " << n;
    const std::vector<long long> pts = Numbers(Probe(out, "frame=pts"));
    ASSERT_EQ(pts.size(), retraces.size() + 1);
    EXPECT_EQ(pts[0], 0);
    for (size_t k = 0; k < retraces.size(); ++k)
      EXPECT_EQ(pts[k + 1], std::llround(static_cast<double>(retraces[k]) / c.tick)) << k;
    // The last frame lasts to the end (Matroska keeps the track's length as a tag, in hours:minutes:seconds).
    const std::string length = Probe(out, c.tick == 1.0 ? "stream=duration" : "stream_tags=DURATION");
    double seconds = 0;
    for (size_t from = 0, to; from < length.size(); from = to + 1) {
      to = std::min(length.find(':', from), length.size());
      seconds = seconds * 60 + std::stod(length.substr(from, to - from));
    }
    EXPECT_NEAR(seconds, static_cast<double>(end) / platform::kPitHz, 0.001);

    // The click, found in the decoded sound track, against its picture's time.
    const std::string pcm = Capture("ffmpeg -v error -i '" + out.string() + "' -ac 1 -ar 44100 -f s16le -");
    size_t first = 0;
    while (first * 2 + 1 < pcm.size() &&
           std::abs(static_cast<int16_t>(static_cast<uint8_t>(pcm[first * 2]) | pcm[first * 2 + 1] << 8)) < 5000)
      ++first;
    ASSERT_LT(first * 2 + 1, pcm.size()) << "no click in the sound track";
    EXPECT_NEAR(first / 44100.0, static_cast<double>(retraces[click]) / platform::kPitHz, 0.030);
  }
}

// The Matroska film of a run against the same run's --frames and --wav:
// after the black before the first retrace, every decoded frame is its
// retrace's PNG pixel for pixel, and the sound track is the WAV's samples.
TEST_F(Recording, TheMatroskaFilmIsTheMonitorAndTheCardExactly) {
  const fs::path data = Data(3), film = dir_ / "show.mkv", frames = dir_ / "frames", wav = dir_ / "show.wav";
  ASSERT_EQ(Horizon("--headless --data '" + data.string() + "' --escape-at 2 --record '" + film.string() +
                    "' --frames '" + frames.string() + "' --wav '" + wav.string() + "'"),
            0);
  EXPECT_EQ(Probe(film, "stream=codec_name,width,height"), "ffv1\n640\n480");
  const std::string decode = " -f rawvideo -pix_fmt rgb24 -";
  const std::string shown =
      Capture("ffmpeg -v error -i '" + film.string() + "' -map 0:v -fps_mode passthrough" + decode);
  const std::string pngs = Capture("ffmpeg -v error -i '" + (frames / "%06d.png").string() + "'" + decode);
  const size_t size = 640 * 480 * 3;
  ASSERT_GT(pngs.size(), 60 * size);
  ASSERT_EQ(shown.size(), pngs.size() + size);
  EXPECT_EQ(shown.substr(0, size).find_first_not_of('\0'), std::string::npos) << "the film does not begin black";
  for (size_t k = 0; k < pngs.size() / size; ++k)
    ASSERT_TRUE(shown.compare((k + 1) * size, size, pngs, k * size, size) == 0) << "retrace " << k + 1;

  std::ifstream in(wav, std::ios::binary);
  const std::string samples((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(samples.size(), 44u + 4 * 44100);
  const std::string rate = Capture("ffprobe -v error -select_streams a:0 -show_entries stream=codec_name,sample_rate "
                                   "-of default=noprint_wrappers=1:nokey=1 '" + film.string() + "'");
  const uint32_t wavRate = static_cast<uint8_t>(samples[24]) | static_cast<uint8_t>(samples[25]) << 8 |
                           static_cast<uint8_t>(samples[26]) << 16;
  EXPECT_EQ(rate, "flac\n" + std::to_string(wavRate) + "\n");
  const std::string heard = Capture("ffmpeg -v error -i '" + film.string() + "' -map 0:a -f s16le -");
  EXPECT_TRUE(heard == samples.substr(44)) << heard.size() << " bytes heard, " << samples.size() - 44 << " in the WAV";
}

TEST_F(Recording, TheRunWritesAPlayableFilm) {
  const fs::path data = Data(6), film = dir_ / "show.mp4";
  ASSERT_EQ(Horizon("--headless --data '" + data.string() + "' --escape-at 3 --record '" + film.string() + "'"), 0);
  ASSERT_TRUE(fs::exists(film));
  EXPECT_EQ(Probe(film, "stream=codec_name"), "h264");
  EXPECT_EQ(Probe(film, "stream=width,height"), "1280\n960");
  EXPECT_EQ(Probe(film, "stream=pix_fmt"), "yuv420p");
  // Escape is held from 3 s of music time on: the film ends soon after.
  const double duration = std::stod(Probe(film, "format=duration"));
  EXPECT_GT(duration, 3.0);
  EXPECT_LT(duration, 4.5);
  const int frames = std::stoi(Probe(film, "stream=nb_frames"));
  EXPECT_NEAR(frames, duration * 70, 2);
  for (const auto& f : fs::directory_iterator(dir_))
    EXPECT_EQ(f.path().string().find(".part"), std::string::npos) << f.path();  // no temporary left
  // The rate factor reaches the encoder: a coarser one makes a much smaller film.
  const fs::path coarse = dir_ / "coarse.mp4";
  ASSERT_EQ(Horizon("--headless --data '" + data.string() + "' --escape-at 3 --record-quality 40 --record '" +
                    coarse.string() + "'"),
            0);
  EXPECT_LT(fs::file_size(coarse) * 2, fs::file_size(film));
}

TEST_F(Recording, OutputProblemsAreReportedBeforeTheDemoStarts) {
  const fs::path data = Data(3);
  struct Case {
    std::string args, env, message;
  };
  const Case cases[] = {
      {"--record '" + (dir_ / "missing" / "x.mp4").string() + "'", "", "cannot write"},
      {"--record '" + (dir_ / "x.mp4").string() + "'", "PATH=/nonexistent", "needs ffmpeg"},
      {"--frames /proc/horizon-test", "", "cannot write into /proc/horizon-test (--frames)"},
      {"--video-card nosuchcard", "", "no video card profile named nosuchcard"},
      {"--record '" + (dir_ / "x.mkv").string() + "' --record-quality 30", "", "--record-quality is the MP4's"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    std::string err;
    EXPECT_EQ(Horizon("--headless --data '" + data.string() + "' " + c.args, &err, c.env), 2);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(dir_ / "x.mp4"));
    EXPECT_FALSE(fs::exists(dir_ / "x.mkv"));
  }
}

// The film's working files beside it (the picture and the sound before they
// are muxed) are made new: a link in their place is refused before the show
// and what it points to is left as it was.
TEST_F(Recording, TheFilmsWorkingFilesNeverFollowALink) {
  const fs::path data = Data(3), target = dir_ / "target";
  for (const char* film : {"x.mp4", "x.mkv"}) {
    for (const char* part : {".video.part", ".wav.part"}) {
      const fs::path link = dir_ / (std::string(film) + part);
      SCOPED_TRACE(link.filename().string());
      std::ofstream(target) << "a file of its own\n";
      fs::create_symlink(target, link);
      std::string err;
      EXPECT_EQ(Horizon("--headless --data '" + data.string() + "' --escape-at 1 --record '" + (dir_ / film).string() +
                        "'", &err),
                2);
      EXPECT_NE(err.find("cannot write " + (dir_ / film).string() + " (--record): cannot make its temporary " +
                         link.string()),
                std::string::npos)
          << err;
      EXPECT_EQ(outputs::OnDisk(target), "file: a file of its own\n (18 bytes)");
      EXPECT_EQ(outputs::OnDisk(link), "link to " + target.string());
      EXPECT_FALSE(fs::exists(dir_ / film));
      fs::remove(link);
    }
  }
}

TEST_F(Recording, FramesAndDumps) {
  const fs::path data = Data(3), frames = dir_ / "frames", dumps = dir_ / "dumps";
  ASSERT_EQ(Horizon("--headless --data '" + data.string() + "' --escape-at 1 --frames '" + frames.string() +
                    "' --dump-frames '" + dumps.string() + "' --log-frames '" + (dir_ / "log").string() + "'"),
            0);
  // One PNG per retrace, 640x480; one dump of 153600 bytes per presented frame.
  ASSERT_TRUE(fs::exists(frames / "000001.png"));
  std::ifstream png(frames / "000001.png", std::ios::binary);
  uint8_t head[24] = {};
  png.read(reinterpret_cast<char*>(head), sizeof head);
  EXPECT_EQ((head[16] << 24 | head[17] << 16 | head[18] << 8 | head[19]), 640);  // IHDR width
  EXPECT_EQ((head[20] << 24 | head[21] << 16 | head[22] << 8 | head[23]), 480);  // and height
  size_t pngs = 0, raws = 0;
  for (const auto& f : fs::directory_iterator(frames)) pngs += f.path().extension() == ".png";
  for (const auto& f : fs::directory_iterator(dumps)) {
    ++raws;
    EXPECT_EQ(f.path().extension(), ".rgb565");
    EXPECT_EQ(fs::file_size(f.path()), 153600u);
  }
  size_t logged = 0;
  std::ifstream log(dir_ / "log");
  for (std::string line; std::getline(log, line);) ++logged;
  EXPECT_EQ(raws, logged);
  EXPECT_TRUE(fs::exists(dumps / "000001.rgb565"));
  EXPECT_GE(pngs, 60u);  // more than a second of monitor at 60-70 Hz
}

}  // namespace
}  // namespace host

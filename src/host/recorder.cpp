#include "host/recorder.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "host/wav_writer.h"
#include "platform/host/files.h"

extern char** environ;

namespace host {

namespace {

// ffmpeg reads every name after "file:" as a plain file name: a path that
// begins with '-' or looks like a protocol stays a path.
std::string FileUrl(const std::string& path) { return "file:" + path; }

// Runs ffmpeg with an argument vector (never a shell); `stdinFd` becomes its
// standard input when >= 0. Returns the child's id or -1.
pid_t Spawn(const std::string& program, const std::vector<std::string>& args, int stdinFd) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdinFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdinFd, STDIN_FILENO);
  else posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// ffmpeg's option strings separate filters with commas: the expression's own
// commas are escaped.
std::string EscapeCommas(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == ',') out += '\\';
    out += c;
  }
  return out;
}

bool WaitOk(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::string FindFfmpeg() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = dirs.substr(start, end - start);
    if (!dir.empty() && dir[0] == '/') {  // relative PATH entries are not searched
      const std::string candidate = dir + "/ffmpeg";
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    start = end + 1;
  }
  return "";
}

std::string FrameTimeExpression(const std::vector<platform::Clock>& times, const std::string& index) {
  // A mode's retraces lie at origin + floor(k * kPitHz / hz): counted from a
  // frame `a`, at times[a] + floor(((n - a) * kPitHz + phase) / hz) for one
  // phase below hz. Each piece takes the first step as such a refresh where
  // it is one, finds the phases that fit, and runs as far as one still fits.
  std::string sum;
  for (size_t a = 0; a < times.size();) {
    uint64_t num = 1, den = 1;
    if (a + 1 < times.size()) {
      const platform::Clock delta = times[a + 1] - times[a];
      const uint64_t hz = delta ? (platform::kPitHz + delta / 2) / delta : 0;
      if (hz > 0 && hz < 1000 && platform::kPitHz / hz + 1 >= delta && platform::kPitHz / hz <= delta)
        num = platform::kPitHz, den = hz;
      else
        num = delta;
    }
    std::vector<uint64_t> phases;
    for (uint64_t r = 0; r < den; ++r) phases.push_back(r);
    size_t b = a + 1;
    for (std::vector<uint64_t> fit; b < times.size(); ++b, phases.swap(fit)) {
      fit.clear();
      for (uint64_t r : phases)
        if (times[a] + ((b - a) * num + r) / den == times[b]) fit.push_back(r);
      if (fit.empty()) break;
    }
    // The first piece also serves the frames before frame 0 (the encoder's
    // decode times begin there), the last one those after the end.
    const std::string lo = a == 0 ? "-1e9" : std::to_string(a);
    const std::string hi = b == times.size() ? "1e9" : std::to_string(b - 1);
    if (!sum.empty()) sum += "+";
    sum += "between(ld(0)," + lo + "," + hi + ")*(" + std::to_string(times[a]) + "+floor(((ld(0)-" +
           std::to_string(a) + ")*" + std::to_string(num) + "+" + std::to_string(phases.front()) + ")/" +
           std::to_string(den) + "))";
    a = b;
  }
  return "(st(0," + index + ");" + sum + ")";
}

Recorder::~Recorder() { Discard(); }

Recorder::Kind Recorder::KindOf(const std::string& path) {
  std::string ext = path.size() >= 4 ? path.substr(path.size() - 4) : "";
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".mkv" ? Kind::kArchive : Kind::kFilm;
}

// The pipe's rate is nominal: the frames get their retrace times when the
// film is muxed. The MP4's track counts in PIT ticks, so that those fit
// exactly; Matroska counts milliseconds whatever it is told.
std::vector<std::string> Recorder::EncoderArguments(int quality) const {
  std::vector<std::string> args = {"-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24",
                                   "-s", std::to_string(pipeWidth_) + "x" + std::to_string(pipeHeight_), "-r", "70",
                                   "-i", "pipe:0"};
  if (kind_ == Kind::kArchive) {
    // Every frame a key frame, in slices coded in parallel, each with its
    // CRC so that damage to the file is found and stays local; the range
    // coder with the larger context model takes a third less room than the
    // default Golomb-Rice coding for about a third more time (docs/film.md).
    args.insert(args.end(), {"-c:v", "ffv1", "-level", "3", "-g", "1", "-slices", "16", "-slicecrc", "1", "-coder",
                             "1", "-context", "1", "-pix_fmt", "bgr0", "-f", "matroska", FileUrl(videoTemp_)});
    return args;
  }
  // x264's fastest preset: as close to the monitor as the slower ones at the
  // same rate factor, for a third of their time and a third more bytes (docs/film.md).
  args.insert(args.end(), {"-vf", "scale=" + std::to_string(kWidth) + ":" + std::to_string(kHeight) + ":flags=neighbor",
                           "-c:v", "libx264", "-preset", "ultrafast", "-crf", std::to_string(quality), "-pix_fmt",
                           "yuv420p", "-video_track_timescale", std::to_string(platform::kPitHz), "-f", "mp4",
                           FileUrl(videoTemp_)});
  return args;
}

bool Recorder::Open(const std::string& path, int quality, std::string& error) {
  path_ = path;
  kind_ = KindOf(path);
  pipeWidth_ = kind_ == Kind::kArchive ? kArchiveWidth : kWidth / 2;
  pipeHeight_ = kind_ == Kind::kArchive ? kArchiveHeight : kHeight;
  // The working files are made new here, never through a link found in
  // their place; ffmpeg and the sound then write into these. Each is named
  // once made, so that a failure removes only what this run made.
  const std::pair<std::string, std::string*> working[] = {
      {path, &finalTemp_}, {path + ".video", &videoTemp_}, {path + ".wav", &wavTemp_}};
  for (const auto& [name, temp] : working) {
    std::string why;
    const int fd = platform::CreateTemporary(name, why);
    if (fd < 0) {
      error = "cannot write " + path + " (--record): " + why;
      Discard();
      return false;
    }
    close(fd);
    *temp = name + ".part";
  }
  ffmpeg_ = FindFfmpeg();
  if (ffmpeg_.empty()) {
    error = "--record needs ffmpeg, which is not on PATH (Debian package ffmpeg)";
    return false;
  }
  if (kind_ == Kind::kArchive) {
    cardSound_ = std::make_shared<WavWriter>();
    if (!cardSound_->Open(wavTemp_, error)) return false;
  }
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe for ffmpeg: ") + std::strerror(errno);
    return false;
  }
  // A picture is about 1 MB: a pipe of a few of the default 64 KiB would
  // cost a switch to ffmpeg every few rows. Where the system allows no more,
  // the default stays.
  for (int size : {4 << 20, 1 << 20})
    if (fcntl(fds[1], F_SETPIPE_SZ, size) >= 0) break;
  std::signal(SIGPIPE, SIG_IGN);  // a dead ffmpeg shows as a write error
  child_ = Spawn(ffmpeg_, EncoderArguments(quality), fds[0]);
  close(fds[0]);
  if (child_ < 0) {
    close(fds[1]);
    error = "cannot start " + ffmpeg_;
    return false;
  }
  pipe_ = fds[1];
  slots_.resize(4);  // a few pictures in hand while the writer waits for ffmpeg
  writer_ = std::thread(&Recorder::Writer, this);
  return true;
}

bool Recorder::WriteFrame(const uint8_t* rgb) {
  size_t left = static_cast<size_t>(pipeWidth_) * pipeHeight_ * 3;
  while (left > 0) {
    const ssize_t n = write(pipe_, rgb, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    rgb += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

// The writer thread: widens each picture and hands it to ffmpeg. After a
// failed write it only frees the slots, so that the run is never held up.
void Recorder::Writer() {
  platform::Picture wide;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return slots_[tail_].full || closing_; });
    if (!slots_[tail_].full) return;
    const bool skip = writeFailed_;
    lock.unlock();
    bool ok = true;
    if (!skip) {
      platform::ScaleNearest(slots_[tail_].picture, pipeWidth_, pipeHeight_, wide);
      ok = WriteFrame(wide.rgb.data());
    }
    lock.lock();
    if (!ok) writeFailed_ = true;
    slots_[tail_].full = false;
    tail_ = (tail_ + 1) % slots_.size();
    changed_.notify_all();
  }
}

void Recorder::Queue(const platform::Picture& picture) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !slots_[head_].full; });
  Slot& slot = slots_[head_];
  lock.unlock();
  slot.picture.Resize(picture.width, picture.height);  // the writer leaves an empty slot alone
  if (!picture.rgb.empty()) std::memcpy(slot.picture.rgb.data(), picture.rgb.data(), picture.rgb.size());
  lock.lock();
  slot.full = true;
  head_ = (head_ + 1) % slots_.size();
  changed_.notify_all();
}

void Recorder::StopWriter() {
  if (!writer_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  writer_.join();
}

void Recorder::TakeSound(platform::Clock upTo) {
  if (!sound_.take) return;
  soundBuffer_.clear();
  sound_.take(upTo, soundBuffer_);
  if (soundBuffer_.empty() || !sound_.rate) return;
  if (!wav_) {
    wav_ = std::fopen(wavTemp_.c_str(), "wb");
    if (!wav_) {
      failed_ = true;
      return;
    }
    uint8_t header[44];
    WavHeader(header, sound_.rate, 0);  // the sizes follow when the run ends
    std::fwrite(header, 1, sizeof header, wav_);
  }
  // WAV data is little-endian, as the host's int16 is here.
  std::fwrite(soundBuffer_.data(), sizeof(int16_t), soundBuffer_.size(), wav_);
  wavSamples_ += soundBuffer_.size();
}

void Recorder::Retrace(platform::Clock at, const platform::Picture& monitor) {
  if (pipe_ < 0) return;
  if (times_.empty() && at > 0) {  // black until the first retrace
    Queue(platform::Picture{});
    times_.push_back(0);
  }
  Queue(monitor);
  times_.push_back(at);
  TakeSound(at);
}

// The sound track's temporary WAV made whole; false when a write failed.
bool Recorder::FinishSound() {
  if (cardSound_) {
    wavSamples_ = 2 * cardSound_->Frames();
    std::string why;
    const bool ok = cardSound_->Close(why);
    cardSound_.reset();  // the card may go on feeding its copy: nothing more is kept
    return ok;
  }
  if (!wav_) return true;
  uint8_t header[44];
  WavHeader(header, sound_.rate, wavSamples_ / 2);
  bool ok = std::fseek(wav_, 0, SEEK_SET) == 0 && std::fwrite(header, 1, sizeof header, wav_) == sizeof header;
  ok = std::fclose(wav_) == 0 && ok;
  wav_ = nullptr;
  return ok;
}

std::vector<std::string> Recorder::MuxArguments(platform::Clock end) const {
  // Every frame gets its retrace's time (the last one lasts to the end).
  std::vector<platform::Clock> times = times_;
  times.push_back(std::max(end, times.back() + 1));
  // The MP4's track counts PIT ticks; Matroska's clock counts milliseconds,
  // and each time is rounded to the nearest.
  const bool archive = kind_ == Kind::kArchive;
  const uint64_t timeBase = archive ? 1000 : platform::kPitHz;
  const auto at = [&](const std::string& index) {
    const std::string ticks = FrameTimeExpression(times, index);
    return EscapeCommas(archive ? "round(" + ticks + "*1000/" + std::to_string(platform::kPitHz) + ")" : ticks);
  };
  const std::string timing = "setts=pts=" + at("round(PTS*TB*70)") + ":dts=" + at("round(DTS*TB*70)") +
                             ":duration=" + at("round(PTS*TB*70)+1") + "-" + at("round(PTS*TB*70)") +
                             ":time_base=1/" + std::to_string(timeBase);
  std::vector<std::string> args = {"-hide_banner", "-loglevel", "error", "-y", "-copyts", "-i", FileUrl(videoTemp_)};
  if (wavSamples_ > 0) args.insert(args.end(), {"-i", FileUrl(wavTemp_)});
  args.insert(args.end(), {"-map", "0:v:0", "-c:v", "copy", "-bsf:v", timing});
  if (!archive) args.insert(args.end(), {"-video_track_timescale", std::to_string(platform::kPitHz)});
  if (wavSamples_ > 0) {
    args.insert(args.end(), {"-map", "1:a:0"});
    if (archive) args.insert(args.end(), {"-c:a", "flac"});
    else args.insert(args.end(), {"-c:a", "aac", "-b:a", "192k"});
  }
  if (archive) args.insert(args.end(), {"-f", "matroska", FileUrl(finalTemp_)});
  else args.insert(args.end(), {"-movflags", "+faststart", "-f", "mp4", FileUrl(finalTemp_)});
  return args;
}

bool Recorder::Finish(platform::Clock end, std::string& error) {
  if (pipe_ < 0) {
    error = "the recording was not started";
    return false;
  }
  if (times_.empty()) {
    Queue(platform::Picture{});
    times_.push_back(0);
  }
  TakeSound(end);
  StopWriter();
  close(pipe_);
  pipe_ = -1;
  const bool videoOk = WaitOk(child_);
  child_ = -1;
  bool ok = FinishSound() && videoOk && !failed_ && !writeFailed_;
  if (ok) {
    const pid_t mux = Spawn(ffmpeg_, MuxArguments(end), -1);
    ok = mux >= 0 && WaitOk(mux);
    ok = ok && std::rename(finalTemp_.c_str(), path_.c_str()) == 0;
  }
  if (!ok) error = "could not finish the recording " + path_ + (videoOk ? "" : " (ffmpeg failed)");
  Discard();
  return ok;
}

void Recorder::Discard() {
  // A film abandoned half-way: ffmpeg need not finish it, and the pictures
  // still queued are dropped (a write waiting on ffmpeg ends as it goes).
  if (child_ > 0) kill(child_, SIGKILL);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    writeFailed_ = true;
  }
  StopWriter();
  if (pipe_ >= 0) {
    close(pipe_);
    pipe_ = -1;
  }
  if (child_ > 0) {
    WaitOk(child_);
    child_ = -1;
  }
  if (wav_) {
    std::fclose(wav_);
    wav_ = nullptr;
  }
  cardSound_.reset();  // its own temporary goes with it
  for (const std::string* f : {&videoTemp_, &wavTemp_, &finalTemp_})
    if (!f->empty()) unlink(f->c_str());
}

}  // namespace host

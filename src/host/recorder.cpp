#include "host/recorder.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "host/wav_writer.h"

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

Recorder::~Recorder() { Discard(); }

bool Recorder::Open(const std::string& path, std::string& error) {
  path_ = path;
  finalTemp_ = path + ".part";
  videoTemp_ = path + ".video.part";
  wavTemp_ = path + ".wav.part";
  const int probe = open(finalTemp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (probe < 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  close(probe);
  unlink(finalTemp_.c_str());
  ffmpeg_ = FindFfmpeg();
  if (ffmpeg_.empty()) {
    error = "--record needs ffmpeg, which is not on PATH (Debian package ffmpeg)";
    return false;
  }
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe for ffmpeg: ") + std::strerror(errno);
    return false;
  }
  std::signal(SIGPIPE, SIG_IGN);  // a dead ffmpeg shows as a write error
  const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
  child_ = Spawn(ffmpeg_,
                 {"-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", size, "-r",
                  std::to_string(kFps), "-i", "pipe:0", "-vf",
                  "scale=" + std::to_string(kWidth) + ":" + std::to_string(kHeight) + ":flags=neighbor", "-c:v",
                  "libx264", "-preset", "veryfast", "-crf", "18", "-pix_fmt", "yuv420p", "-movflags", "+faststart",
                  "-f", "mp4",
                  FileUrl(videoTemp_)},
                 fds[0]);
  close(fds[0]);
  if (child_ < 0) {
    close(fds[1]);
    error = "cannot start " + ffmpeg_;
    return false;
  }
  pipe_ = fds[1];
  last_.Resize(kWidth, kHeight);  // black until the first retrace
  std::memset(last_.rgb.data(), 0, last_.rgb.size());
  return true;
}

bool Recorder::WriteFrame(const uint8_t* rgb) {
  if (failed_ || pipe_ < 0) return false;
  size_t left = static_cast<size_t>(kWidth) * kHeight * 3;
  while (left > 0) {
    const ssize_t n = write(pipe_, rgb, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      failed_ = true;
      return false;
    }
    rgb += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

// Slot n covers machine time from n / 70 s: it shows the last picture before it.
void Recorder::EmitUpTo(platform::Clock t, bool inclusive) {
  for (;;) {
    const platform::Clock slotTime = slot_ * platform::kPitHz / kFps;
    if (inclusive ? slotTime > t : slotTime >= t) return;
    if (!WriteFrame(last_.rgb.data())) return;
    ++slot_;
  }
}

void Recorder::TakeSound(platform::Clock upTo) {
  if (!sound_.rate || !sound_.take) return;
  soundBuffer_.clear();
  sound_.take(upTo, soundBuffer_);
  if (soundBuffer_.empty()) return;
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
  EmitUpTo(at, false);
  platform::ScaleNearest(monitor, kWidth, kHeight, last_);
  TakeSound(at);
}

bool Recorder::Finish(platform::Clock end, std::string& error) {
  if (pipe_ < 0) {
    error = "the recording was not started";
    return false;
  }
  EmitUpTo(end, slot_ == 0);
  TakeSound(end);
  close(pipe_);
  pipe_ = -1;
  const bool videoOk = WaitOk(child_);
  child_ = -1;
  bool ok = videoOk && !failed_;
  if (wav_) {
    uint8_t header[44];
    WavHeader(header, sound_.rate, wavSamples_ / 2);
    ok = ok && std::fseek(wav_, 0, SEEK_SET) == 0 && std::fwrite(header, 1, sizeof header, wav_) == sizeof header;
    ok = std::fclose(wav_) == 0 && ok;
    wav_ = nullptr;
  }
  if (ok && wavSamples_ > 0) {
    const pid_t mux = Spawn(ffmpeg_,
                            {"-hide_banner", "-loglevel", "error", "-y", "-i", FileUrl(videoTemp_), "-i",
                             FileUrl(wavTemp_), "-map", "0:v:0", "-map", "1:a:0", "-c:v", "copy", "-c:a", "aac", "-b:a",
                             "192k", "-movflags", "+faststart", "-f", "mp4", FileUrl(finalTemp_)},
                            -1);
    ok = mux >= 0 && WaitOk(mux);
    ok = ok && std::rename(finalTemp_.c_str(), path_.c_str()) == 0;
  } else if (ok) {
    ok = std::rename(videoTemp_.c_str(), path_.c_str()) == 0;
  }
  if (!ok) error = "could not finish the recording " + path_ + (videoOk ? "" : " (ffmpeg failed)");
  Discard();
  return ok;
}

void Recorder::Discard() {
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
  for (const std::string* f : {&videoTemp_, &wavTemp_, &finalTemp_})
    if (!f->empty()) unlink(f->c_str());
}

}  // namespace host

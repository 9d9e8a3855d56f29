/*
 * Sends the picture of a run to a window, a film, numbered PNG files and raw frame dumps. Prepare
 * checks and opens the outputs, then Attach hooks Retrace to the machine; Retrace serves the film
 * and the PNG files, while OnPresent serves the dumps. Both count their calls, and the counts
 * number the files and later tell Discard which ones to delete. Finish keeps the files;
 * destruction without it discards them.
 */
#include "host/video_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "framework/work_arena.h"
#include "host/png_writer.h"
#include "host/sound.h"
#include "host/window.h"
#include "platform/host/files.h"
#include "platform/vga/vesa_bios.h"
#include "platform/vga/vga.h"

namespace host {

namespace {

constexpr int kPngWidth = Recorder::kArchiveWidth, kPngHeight = Recorder::kArchiveHeight;  // the monitor's 4:3
constexpr uint32_t kFrameBufferBytes = 320 * 240 * 2;

// Makes the folder if needed (`made` says whether it did) and tries a file in it.
bool WritableDir(const std::string& dir, const char* option, bool& made, std::string& error) {
  // The error code is not looked at: if the folder could not be made, opening the probe file fails
  // and reports the reason. A folder that already exists gives false, so Discard will leave it in
  // place.
  std::error_code ec;
  made = std::filesystem::create_directory(dir, ec);  // in a folder that is there (checked before)
  const std::string probe = dir + "/.horizon-probe";
  const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = std::string("cannot write into ") + dir + " (" + option + "): " + std::strerror(errno);
    return false;
  }
  close(fd);
  unlink(probe.c_str());
  return true;
}

// Numbers are padded to six digits and simply grow wider beyond that: 7 with "png" gives
// "/000007.png". Discard rebuilds the names through this function, so writing and deleting agree.
std::string Numbered(const std::string& dir, uint64_t n, const char* ext) {
  char name[32];
  std::snprintf(name, sizeof name, "/%06llu.%s", static_cast<unsigned long long>(n), ext);
  return dir + name;
}

}  // namespace

void PrintVideoCards(std::FILE* out) {
  for (const platform::CardProfile& p : platform::CardProfiles())
    std::fprintf(out, "%-18s %s\n", p.name.c_str(), p.description.c_str());
}

VideoOutput::VideoOutput() = default;
VideoOutput::~VideoOutput() {
  if (!finished_) Discard();
}

void VideoOutput::Discard() {
  if (window_) window_->Detach();
  window_.reset();
  recorder_.reset();  // ends ffmpeg and removes the film's temporaries
  // Files are numbered from 1 to the count. Some numbers may have no file, after a write error or
  // a present without a FrameBuffer, and removing those just fails unnoticed.
  const struct {
    const std::string& dir;
    uint64_t count;
    const char* ext;
    bool made;
  } outputs[] = {{framesDir_, retraces_, "png", madeFramesDir_}, {dumpDir_, presents_, "rgb565", madeDumpDir_}};
  for (const auto& out : outputs) {
    if (out.dir.empty()) continue;
    for (uint64_t n = 1; n <= out.count; ++n) std::remove(Numbered(out.dir, n, out.ext).c_str());
    std::error_code ec;
    if (out.made) std::filesystem::remove(out.dir, ec);  // only when empty
  }
}

bool VideoOutput::Prepare(const Options& o, std::string& error) {
  if (!platform::FindCardProfile(o.videoCard)) {
    error = "no video card profile named " + o.videoCard + " (--video-card list shows them)";
    return false;
  }
  if (!o.framesDir.empty() && !WritableDir(o.framesDir, "--frames", madeFramesDir_, error)) return false;
  if (!o.dumpFramesDir.empty() && !WritableDir(o.dumpFramesDir, "--dump-frames", madeDumpDir_, error)) return false;
  framesDir_ = o.framesDir;
  dumpDir_ = o.dumpFramesDir;
  if (!o.record.empty()) {
    recorder_ = std::make_unique<Recorder>();
    if (!recorder_->Open(o.record, o.recordQuality, error)) {
      recorder_.reset();
      return false;
    }
  }
  // Files of the picture are made on virtual time: the window is for watching.
  const bool headless = o.headless || !o.record.empty() || !o.framesDir.empty();
  if (!headless && Window::DisplayNamed()) {
    window_ = std::make_unique<Window>();
    std::string why;
    if (!window_->Init(why)) window_.reset();  // no usable display: headless after all
  }
  return true;
}

void VideoOutput::Attach(platform::Machine& m) {
  m_ = &m;
  if (recorder_ || !framesDir_.empty()) {
    // The hook holds `this`, so the object must stay at its address and outlive the machine's
    // retraces.
    m.hooks().vsync.push_back([this](platform::Clock at) { Retrace(at); });
  }
  if (window_) window_->Attach(m);
}

void VideoOutput::SetSound(Sound& sound) {
  if (!recorder_) return;
  // When the recorder offers a WAV writer for the card's own samples, the function only runs the
  // card: the samples reach the writer through Sound's copies, so the vector stays untouched and
  // the rate is given as 0. Otherwise the recorder pulls samples converted to kSoundRate.
  if (const std::shared_ptr<WavWriter> copy = recorder_->CardSound()) {
    recorder_->SetSound({0, [run = sound.Copy(copy)](platform::Clock upTo, std::vector<int16_t>&) { run(upTo); }});
    return;
  }
  recorder_->SetSound({Recorder::kSoundRate, sound.Feed(Recorder::kSoundRate)});
}

void VideoOutput::Retrace(platform::Clock at) {
  platform::ScanOut(m_->vga(), monitor_);
  // Counted before the write, so the first file is number 1 and a file left half written is still
  // within Discard's range.
  ++retraces_;
  if (recorder_) recorder_->Retrace(at, monitor_);
  // The first error stops the PNG files and, as error_ is shared, the raw dumps too; the film goes
  // on.
  if (!framesDir_.empty() && error_.empty()) {
    platform::ScaleNearest(monitor_, kPngWidth, kPngHeight, png_);
    std::string why;
    if (!WritePng(Numbered(framesDir_, retraces_, "png"), kPngWidth, kPngHeight, png_.rgb.data(), why))
      error_ = why;
  }
}

void VideoOutput::OnPresent() {
  // Counts the presents that write no dump as well, so a file's number is that of its present.
  ++presents_;
  if (window_) window_->Presented();
  if (dumpDir_.empty() || !error_.empty() || !framework::gArena.FrameBuffer) return;
  // Little-endian RGB565, as the picture lies in memory.
  const std::string path = Numbered(dumpDir_, presents_, "rgb565");
  if (std::string why; !platform::WriteWholeFile(path, framework::gArena.FrameBuffer, kFrameBufferBytes, why))
    error_ = "could not write " + path + ": " + why;
}

bool VideoOutput::Finish(std::string& error) {
  // Set before anything can fail, so the destructor leaves the files alone even when Finish
  // returns false.
  finished_ = true;
  if (window_) window_->Detach();
  bool ok = error_.empty();
  if (!ok) error = error_;
  if (recorder_ && m_) {
    std::string why;
    if (!recorder_->Finish(m_->Now(), why)) {
      // An earlier write error takes precedence over the recorder's, but the recorder is finished
      // either way.
      if (ok) error = why;
      ok = false;
    }
  }
  recorder_.reset();
  window_.reset();
  return ok;
}

}  // namespace host

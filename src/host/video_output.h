// Where a run's picture goes: the video card profile, the window (the default
// where there is a display), the recorder (--record), numbered PNG files
// (--frames) and raw FrameBuffer dumps (--dump-frames).
#pragma once
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/options.h"
#include "host/recorder.h"
#include "platform/machine.h"
#include "platform/vga/scanout.h"

namespace host {

class Sound;
class Window;

// --video-card list: one line per card profile.
void PrintVideoCards(std::FILE* out);

class VideoOutput {
 public:
  VideoOutput();
  ~VideoOutput();

  // Before the machine is made: checks the card name, the output paths and
  // ffmpeg, and opens the window's display. False with `error`.
  bool Prepare(const Options& o, std::string& error);
  // Whether the run shows a window (real time) or runs headless.
  bool Windowed() const { return window_ != nullptr; }
  // Takes the machine's hooks; run after the runner has set its own.
  void Attach(platform::Machine& m);
  bool Recording() const { return recorder_ != nullptr; }
  // The card's output for the film's sound track.
  void SetSound(Sound& sound);
  // After every PresentFrame.
  void OnPresent();
  // After the program ended: finishes the files. False with `error`.
  // Without it (a run that failed or was interrupted) the destructor removes
  // every file the run wrote, and the folders it made for them.
  bool Finish(std::string& error);

 private:
  void Retrace(platform::Clock at);

  platform::Machine* m_ = nullptr;
  std::unique_ptr<Window> window_;
  std::unique_ptr<Recorder> recorder_;
  void Discard();

  std::string framesDir_, dumpDir_;
  bool madeFramesDir_ = false, madeDumpDir_ = false, finished_ = false;
  uint64_t retraces_ = 0, presents_ = 0;
  std::string error_;  // the first write error during the run
  platform::Picture monitor_, png_;
};

}  // namespace host

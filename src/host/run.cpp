#include "host/run.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>

#include "demo/demo_main.h"
#include "framework/frame.h"
#include "framework/work_arena.h"
#include "host/frame_log.h"
#include "host/sound.h"
#include "host/video_output.h"
#include "platform/archive.h"
#include "platform/dos.h"
#include "platform/extender.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/program.h"
#include "video/present.h"

namespace host {

namespace {

FrameLog* gFrameLog = nullptr;
VideoOutput* gVideo = nullptr;
std::string gDumpArena;
bool gPrecalcOnly = false;
bool gDumpFailed = false;

void OnPresent() {
  if (gFrameLog) gFrameLog->Frame();
  if (gVideo) gVideo->OnPresent();
}

void OnPrecalcDone() {
  if (!gDumpArena.empty()) {
    const std::string temp = gDumpArena + ".part";
    std::ofstream out(temp, std::ios::binary);
    out.write(reinterpret_cast<const char*>(framework::gArena.base), framework::kWorkArenaBytes);
    out.close();
    if (!out || std::rename(temp.c_str(), gDumpArena.c_str()) != 0) {
      std::remove(temp.c_str());
      gDumpFailed = true;
    }
  }
  if (gPrecalcOnly) platform::Current().dos().Exit(0);
}

}  // namespace

int RunDemo(const Options& o) {
  platform::MachineConfig cfg;
  cfg.ramBytes = o.memoryMb << 20;
  cfg.environment = "COMSPEC=C:\\COMMAND.COM\nPATH=C:\\DOS";
  if (!o.noGus) cfg.environment += "\nULTRASND=" + o.ultrasnd;
  cfg.dataDir = o.dataDir;
  cfg.useArchive = o.dataDir.empty();
  cfg.programPath = o.programPath;
  cfg.frameCost = platform::SecondsToClock(o.frameCostMs / 1000.0);
  cfg.consoleIsTerminal = isatty(STDOUT_FILENO) != 0;
  cfg.videoCard = o.videoCard;

  FrameLog frameLog;
  if (!o.logFrames.empty() && !frameLog.Open(o.logFrames)) {
    std::fprintf(stderr, "horizon: cannot write the frame log %s\n", o.logFrames.c_str());
    return 2;
  }
  VideoOutput video;  // window, recorder, picture files
  if (std::string error; !video.Prepare(o, error)) {
    std::fprintf(stderr, "horizon: %s\n", error.c_str());
    return 2;
  }

  auto machine = std::make_unique<platform::Machine>(cfg);
  platform::Machine& m = *machine;
  if (cfg.useArchive) {
    platform::ArchiveFiles files = platform::ReadArchiveFile("/proc/self/exe");
    if (files.empty() && !o.programPath.empty()) files = platform::ReadArchiveFile(o.programPath);
    m.extender().SetArchive(std::move(files));
  }
  m.hooks().consoleOut = [](const std::string& s) {
    std::fwrite(s.data(), 1, s.size(), stdout);
    std::fflush(stdout);
  };
  const platform::Clock escapeAt = o.escapeAt >= 0 ? platform::SecondsToClock(o.escapeAt) : 0;
  m.hooks().vsync = [&m, &o, escapeAt](platform::Clock) {
    // --escape-at: hold Escape once the parts run and the music clock has reached the time.
    if (o.escapeAt >= 0 && framework::PartIndex != 0 && !m.keyboard().Held(platform::Keyboard::kEscape) &&
        static_cast<int32_t>(framework::LastClock) >= static_cast<int64_t>(escapeAt))
      m.keyboard().Press(platform::Keyboard::kEscape);
  };
  // Sound: the card at the ULTRASND port, --wav, the sound device.
  std::string soundError;
  Options run = o;
  run.headless = !video.Windowed();  // the sound device plays only beside the window, on real time
  const std::unique_ptr<Sound> sound = AttachSound(m, run, soundError);
  if (!sound) {
    std::fprintf(stderr, "horizon: %s\n", soundError.c_str());
    return 2;
  }

  video.Attach(m);
  if (video.Recording()) video.SetSound(sound->Feed(Recorder::kSoundRate));
  gVideo = &video;
  gFrameLog = o.logFrames.empty() ? nullptr : &frameLog;
  gDumpArena = o.dumpArena;
  gPrecalcOnly = o.precalcOnly;
  gDumpFailed = false;
  video::PresentObserver = OnPresent;
  framework::AfterPrecalc = OnPrecalcDone;

  framework::ResetProgram();
  const int code = platform::RunProgram(m, [] { framework::DemoMain(); });

  video::PresentObserver = nullptr;
  framework::AfterPrecalc = nullptr;
  gFrameLog = nullptr;
  gVideo = nullptr;
  if (std::string error; !video.Finish(error)) {  // the recorder takes the last of the sound first
    std::fprintf(stderr, "horizon: %s\n", error.c_str());
    return code ? code : 2;
  }
  if (std::string error; !sound->Finish(error)) {
    std::fprintf(stderr, "horizon: %s\n", error.c_str());
    return code ? code : 2;
  }
  if (!frameLog.Close()) {
    std::fprintf(stderr, "horizon: could not finish the frame log %s\n", o.logFrames.c_str());
    return code ? code : 2;
  }
  if (gDumpFailed) {
    std::fprintf(stderr, "horizon: could not write the arena dump %s\n", o.dumpArena.c_str());
    return code ? code : 2;
  }
  return code;
}

}  // namespace host

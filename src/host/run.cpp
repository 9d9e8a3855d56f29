#include "host/run.h"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

#include "demo/demo_main.h"
#include "framework/frame.h"
#include "framework/work_arena.h"
#include "host/clock_replay.h"
#include "host/frame_log.h"
#include "host/interrupt.h"
#include "host/sound.h"
#include "host/video_output.h"
#include "platform/host/archive.h"
#include "platform/services/dos.h"
#include "platform/services/extender.h"
#include "platform/host/files.h"
#include "platform/keyboard/keyboard.h"
#include "platform/machine.h"
#include "platform/services/program.h"
#include "video/present.h"

namespace host {

namespace {

// These pointers own nothing: they refer to objects held by the caller of the program, and null
// means that the feature is off for this run.
FrameLog* gFrameLog = nullptr;
ClockReplay* gReplay = nullptr;
VideoOutput* gVideo = nullptr;
std::string gDumpArena;
bool gPrecalcOnly = false;
bool gDumpFailed = false;
bool gDumpWritten = false;
bool gPrecalcDone = false;

// Every file the run is asked to write is checked before any work: it can be
// written, and it is none of the files the run reads, nor another output.
bool CheckOutputs(const Options& o, std::string& error) {
  std::vector<platform::RunFile> outputs;
  const std::pair<const std::string*, const char*> files[] = {
      {&o.wav, "--wav"}, {&o.logFrames, "--log-frames"}, {&o.dumpArena, "--dump-arena"}, {&o.record, "--record"}};
  for (const auto& [path, option] : files)
    if (!path->empty()) outputs.push_back({*path, option});
  if (!o.framesDir.empty()) outputs.push_back({o.framesDir, "--frames", true});
  if (!o.dumpFramesDir.empty()) outputs.push_back({o.dumpFramesDir, "--dump-frames", true});
  std::vector<platform::RunFile> inputs = {{o.replayClock, "--replay-clock"}};
  const std::string from = o.dataDir.empty() ? std::string() : o.dataDir + "/";
  for (const char* name : {"module.mxm", "ball.raw"}) inputs.push_back({from + name, "the data file " + std::string(name)});
  if (o.dataDir.empty()) inputs.push_back({"/proc/self/exe", "the program, which holds the data files"});
  std::string why;
  const int failed = platform::CheckOutputs(outputs, inputs, why);
  if (failed < 0) return true;
  const platform::RunFile& out = outputs[failed];
  error = (out.folder ? "cannot write into " : "cannot write ") + out.path + " (" + out.label + "): " + why;
  return false;
}

void OnPresent() {
  // The order matters: the replay catches up before the log takes the frame, and learns that the
  // frame was presented only after that.
  if (gReplay) gReplay->CatchUpWithPosition();
  if (gFrameLog) gFrameLog->Frame();
  if (gReplay) gReplay->Presented();
  if (gVideo) gVideo->OnPresent();
}

void OnPrecalcDone() {
  if (!gDumpArena.empty()) {
    std::string why;
    const bool ok = platform::WriteWholeFile(gDumpArena, framework::gArena.base, framework::kWorkArenaBytes, why);
    (ok ? gDumpWritten : gDumpFailed) = true;
  }
  gPrecalcDone = true;
  if (gPrecalcOnly) platform::Current().dos().Exit(0);
}

// The PC the options describe, its program's archive, and --escape-at.
std::unique_ptr<platform::Machine> NewMachine(const Options& o) {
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

  auto machine = std::make_unique<platform::Machine>(cfg);
  platform::Machine& m = *machine;
  if (cfg.useArchive) {
    platform::ArchiveFiles files = platform::ReadArchiveFile("/proc/self/exe");
    if (files.empty() && !o.programPath.empty()) files = platform::ReadArchiveFile(o.programPath);
    m.extender().SetArchive(std::move(files));
  }
  const platform::Clock escapeAt = o.escapeAt >= 0 ? platform::SecondsToClock(o.escapeAt) : 0;
  m.hooks().vsync.push_back([&m, &o, escapeAt](platform::Clock) {
    // --escape-at: hold Escape once the parts run and the music clock has reached the time.
    // Ctrl+C and SIGTERM hold it at once: the show ends at its next frame, and the run is discarded.
    if ((Interrupted() || (o.escapeAt >= 0 && static_cast<int32_t>(framework::LastClock) >=
                                                  static_cast<int64_t>(escapeAt))) &&
        framework::PartIndex != 0 && !m.keyboard().Held(platform::Keyboard::kEscape))
      m.keyboard().Press(platform::Keyboard::kEscape);
  });
  // The run's own watcher of the presented frames comes first, before any
  // the window or the recorder add.
  m.hooks().presented.push_back(OnPresent);
  return machine;
}

// A rehearsal of --replay-clock: the same PC, headless and silent, no outputs.
void Rehearse(const Options& options, ClockReplay& replay) {
  Options o = options;
  o.headless = true;
  o.wav.clear();
  const std::unique_ptr<platform::Machine> m = NewMachine(o);
  m->hooks().consoleOut = [](const std::string&) {};
  std::string error;
  const std::unique_ptr<Sound> sound = AttachSound(*m, o, error);
  if (!sound) throw std::runtime_error(error);
  replay.Attach(*m);
  gReplay = &replay;
  gDumpArena.clear();
  gPrecalcOnly = o.precalcOnly;
  video::PresentObserver = platform::NotifyPresented;
  framework::AfterPrecalc = OnPrecalcDone;
  platform::RunProgram(*m, [] { framework::DemoMain(); });
}

}  // namespace

int RunDemo(const Options& o) {
  if (std::string error; !CheckOutputs(o, error)) {
    std::fprintf(stderr, "horizon: %s\n", error.c_str());
    return 2;
  }
  CatchInterrupts();
  std::unique_ptr<ClockReplay> replay;
  if (!o.replayClock.empty()) {
    std::vector<FrameLine> lines;
    std::string error;
    if (!ReadFrameLog(o.replayClock, lines, error)) {
      std::fprintf(stderr, "horizon: %s\n", error.c_str());
      return 2;
    }
    replay = std::make_unique<ClockReplay>(std::move(lines));
    if (!replay->Rehearse([&o](ClockReplay& r) { Rehearse(o, r); }, error)) {
      std::fprintf(stderr, "horizon: %s\n", error.c_str());
      return 2;
    }
    if (Interrupted()) return InterruptedExitCode();
  }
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

  const std::unique_ptr<platform::Machine> machine = NewMachine(o);
  platform::Machine& m = *machine;
  m.hooks().consoleOut = [](const std::string& s) { WriteStdout("horizon", s.data(), s.size()); };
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
  if (replay) replay->Attach(m);
  gReplay = replay.get();
  video.SetSound(*sound);
  gVideo = &video;
  gFrameLog = o.logFrames.empty() ? nullptr : &frameLog;
  gDumpArena = o.dumpArena;
  gPrecalcOnly = o.precalcOnly;
  gDumpFailed = gDumpWritten = gPrecalcDone = false;
  video::PresentObserver = platform::NotifyPresented;
  framework::AfterPrecalc = OnPrecalcDone;

  framework::ResetProgram();
  const int code = platform::RunProgram(m, [] { framework::DemoMain(); });

  video::PresentObserver = nullptr;
  framework::AfterPrecalc = nullptr;
  gFrameLog = nullptr;
  gVideo = nullptr;
  gReplay = nullptr;
  if (replay) replay->Detach();
  // Only a show that ran (or the precalculation that was asked for) leaves its
  // files; a run that failed on the way or was interrupted removes them all.
  const bool finished = !Interrupted() && code == 0 && (framework::PartIndex != 0 || (o.precalcOnly && gPrecalcDone));
  // A replay that left its log, or an arena that could not be written, fails
  // the run as well: none of its files is kept.
  std::string failure;
  if (finished && replay && !replay->Divergence().empty())
    failure = "the run did not follow the clock log " + o.replayClock + ": " + replay->Divergence();
  else if (finished && gDumpFailed)
    failure = "could not write the arena dump " + o.dumpArena;
  if (!finished || !failure.empty()) {  // the outputs' own destructors remove what they hold
    if (gDumpWritten) std::remove(o.dumpArena.c_str());
    if (!failure.empty()) std::fprintf(stderr, "horizon: %s\n", failure.c_str());
    return Interrupted() ? InterruptedExitCode() : failure.empty() ? code : 2;
  }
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
  return code;
}

}  // namespace host

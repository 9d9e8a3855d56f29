// What the command line asks of a run of horizon.
#pragma once
#include <string>

namespace host {

struct Options {
  bool headless = false;         // no window, no sound device: deterministic virtual time
  std::string dataDir;           // read the data files from here alone ("" = archive, then current folder)
  double escapeAt = -1;          // hold Escape from this second of music time (< 0: never)
  double frameCostMs = 0;        // virtual time charged to every frame
  std::string logFrames;         // one JSON line per presented frame
  std::string replayClock;       // a frame log whose clock the run follows
  std::string ultrasnd = "240,1,1,5,5";
  bool noGus = false;            // leave ULTRASND out of the environment
  unsigned memoryMb = 16;        // the PC's memory
  std::string dumpArena;         // the WorkArena right after the precalculation
  bool precalcOnly = false;      // stop after the precalculation
  std::string videoCard = "default";
  std::string record;            // MP4 file
  int recordQuality = 23;        // its x264 constant rate factor
  std::string framesDir;         // numbered PNG files of the monitor
  std::string dumpFramesDir;     // raw FrameBuffer at every PresentFrame
  std::string wav;               // the card's output
  unsigned gusMemoryKb = 1024;
  std::string programPath;       // argv[0], for the appended archive
};

}  // namespace host

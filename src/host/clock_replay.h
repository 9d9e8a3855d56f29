// --replay-clock: the virtual PC's clock follows a frame log written by any PC
// (the native program or HORIZON.EXE), so that the run is reproduced here.
//
// Each frame's wait ends where the music clock reads the clock the log gives
// for that frame. The first reading of a part (its LastClock) is not logged:
// the replay places it so that the part's first frame gets the logged step.
// After the log's last frame Escape is held, as it was when that run ended.
//
// Some waits are followed by no presented frame (a part's closing frame that
// is not shown, a flash after a part's last frame), so the log gives no clock
// for them. Rehearsals in child processes find how many waits each presented
// frame takes; the unlogged ones then end between the logged clocks, the last
// of them where the next frame gets its logged step.
//
// How many steps such an unshown frame took is not in the log either, yet it
// moves what later frames show (a torus flight's camera, the layers' phases
// that run on from part to part). Where a rehearsal's picture first differs
// from the log's crc, the last unshown frames before it are given the other
// step counts their window allows, one at a time, and a choice is kept when
// the pictures then agree further on. A frame shown before the waits
// rehearsed for it means the unshown frame before it took too few steps to end
// its phase: it gets one more, and the waits stay.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/frame_log.h"
#include "platform/machine.h"

namespace host {

class ClockReplay {
 public:
  explicit ClockReplay(std::vector<FrameLine> lines) : lines_(std::move(lines)) {}
  // Rehearses the run until the waits per frame stand still; `run` runs the
  // show with the replay attached (in a child process). False when a
  // rehearsal failed.
  bool Rehearse(const std::function<void(ClockReplay&)>& run, std::string& error);
  void Attach(platform::Machine& m);
  void Detach();
  // After each PresentFrame: first CatchUpWithPosition (before the frame is
  // logged), then Presented.
  void CatchUpWithPosition();
  void Presented();
  // Where the run left the log, "" when it followed it to the end.
  std::string Divergence() const;

 private:
  // An unshown frame's wait: the steps it gives its frame, and the range its
  // window allows.
  struct Unshown {
    uint64_t key;  // presented frame it comes before << 16 | its number among them
    uint32_t steps, fewest, most;
  };
  struct Window {
    uint32_t target, earliest, latest;  // the default, and where else it may end
    bool free;                          // false: the default only
  };
  struct Outcome;  // what a rehearsal reports

  bool Wait();
  bool WaitFor(uint32_t wanted, bool logged);
  Window UnloggedWindow() const;
  uint32_t UnshownTarget();
  bool RunRehearsal(const std::function<void(ClockReplay&)>& run, Outcome& out, std::string& error);
  void OnPort(bool write, uint16_t port, uint32_t value);
  uint32_t ClockAt(platform::Clock t) const;  // what a latch at t would read
  void NoteBehind(uint32_t wanted, uint32_t reached);

  std::vector<FrameLine> lines_;
  platform::Machine* m_ = nullptr;
  size_t presented_ = 0;       // frames presented so far
  std::vector<uint32_t> waits_;      // waits before each presented frame, as rehearsed
  std::vector<uint32_t> waitsSeen_;  // and as this run made them
  uint32_t waitsSincePresent_ = 0;
  uint32_t unshownSincePresent_ = 0;
  std::map<uint64_t, uint32_t> stepChoices_;  // unshown frames given other steps than the default
  std::vector<Unshown> unshown_;              // as this run met them
  bool checkPictures_ = false;                // rehearsals compare each picture's crc with the log
  size_t firstMismatch_ = SIZE_MAX;           // the first presented frame unlike the log's
  size_t firstShort_ = SIZE_MAX;              // the first shown after fewer waits than rehearsed
  bool partStartDue_ = true;   // the next part's first clock reading is still to come
  bool inPort_ = false;
  std::function<void(bool, uint16_t, uint32_t, int)> previousTrace_;
  std::string divergence_;
};

}  // namespace host

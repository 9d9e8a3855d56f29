// The machine's clock held to the wall clock, as the real-time hosts (the
// desktop window, the page) keep it: machine time runs from a starting pair
// (wall time, machine time), and a machine this far behind the wall clock has
// been stalled (the precalculation, a dragged window, a hidden tab): the
// stall is skipped, the pair starts again from the machine's time, rather
// than being raced through afterwards.
#pragma once
#include <chrono>

#include "platform/machine.h"

namespace host {

class RealTimeClock {
 public:
  using Time = std::chrono::steady_clock::time_point;
  static constexpr platform::Clock kMaxLag = platform::kPitHz / 4;

  // From now on, wall and machine time run from here.
  void Start(platform::Clock machineNow) {
    wallStart_ = std::chrono::steady_clock::now();
    machineStart_ = machineNow;
  }
  // The machine time the wall clock has reached (skipping a stall of the machine at `machineNow`).
  platform::Clock Now(platform::Clock machineNow) {
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart_).count();
    const platform::Clock wall = machineStart_ + static_cast<platform::Clock>(s * platform::kPitHz);
    if (wall <= machineNow + kMaxLag) return wall;
    Start(machineNow);
    return machineNow;
  }
  // When the wall clock reaches machine time `until`; false when it has already.
  bool When(platform::Clock until, Time& at) const {
    if (until <= machineStart_) return false;
    at = wallStart_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                          std::chrono::duration<double>(double(until - machineStart_) / platform::kPitHz));
    return true;
  }

 private:
  Time wallStart_;
  platform::Clock machineStart_ = 0;
};

}  // namespace host

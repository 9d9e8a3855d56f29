#include "host/clock_replay.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "demo/part_table.h"
#include "framework/frame.h"
#include "framework/frame_record.h"
#include "music/music.h"
#include "platform/keyboard/keyboard.h"
#include "platform/interrupts/pic.h"
#include "platform/timer/pit.h"

namespace host {

namespace {
constexpr uint16_t kPitControl = 0x43;
constexpr uint8_t kLatchCounter0 = 0x00;
constexpr int kMaxApproaches = 64;           // each one closes in on the wanted reading
constexpr int kMaxRehearsals = 40;  // the waits settle in a few; the rest try unshown frames' steps
constexpr size_t kUnshownTried = 2;  // unshown frames tried before a picture that differs
constexpr int kMaxTicksToPosition = 64;
constexpr uint32_t kCatchUpMargin = 256;  // PIT counts: a frame's port accesses before its wait
constexpr uint32_t kPitCountsPerSecond = platform::kPitHz;

// The first clock reading of a frame that gets `step` steps ending at `clock`:
// the middle of the window of such readings.
uint32_t ReadingFor(uint32_t clock, uint32_t step, uint32_t divisor) {
  return clock - step * divisor - divisor / 2;
}

using framework::PartDivisor;

// The part takes a clock reading of its own as it starts (the others count
// their first step from the previous part's last frame).
bool TakesClock(uint32_t part) { return framework::PartClockRule(part) == framework::PartClock::Own; }
}  // namespace

void ClockReplay::Attach(platform::Machine& m) {
  m_ = &m;
  m.SetInstantInterrupts(true);  // the logged clock may fall where a handler ran here but not there
  m.hooks().retraceWait = [this] { return Wait(); };
  previousTrace_ = m.portTrace;
  m.portTrace = [this](bool write, uint16_t port, uint32_t value, int width) {
    if (previousTrace_) previousTrace_(write, port, value, width);
    if (width == 8) OnPort(write, port, value);
  };
}

void ClockReplay::Detach() {
  if (!m_) return;
  m_->hooks().retraceWait = nullptr;
  m_->SetInstantInterrupts(false);
  m_->portTrace = previousTrace_;
  m_ = nullptr;
}

// With instant interrupts the timer's handler restarts the count at the very
// end of the period and adds the period to the clock's base: past that end the
// clock simply goes on counting.
uint32_t ClockReplay::ClockAt(platform::Clock t) const {
  const platform::Clock end = m_->pit().NextEventTime();
  if (t >= end && end > 0) return music::MusicClockAtCount(m_->pit().CountAt(end - 1)) + static_cast<uint32_t>(t - end + 1);
  return music::MusicClockAtCount(m_->pit().CountAt(t));
}

void ClockReplay::NoteBehind(uint32_t wanted, uint32_t reached) {
  if (!divergence_.empty()) return;
  divergence_ = "frame " + std::to_string(presented_ + 1) + ": the log's clock " + std::to_string(wanted) +
                " was already passed (" + std::to_string(reached) + ")";
}

// A wait that no presented frame follows has no logged clock. It ends one
// frame interval after the last frame, as long as the part's last logged
// interval (a PC runs its frames at a steady pace, and the same interval gives
// the same step), within what the logged clocks allow: the frame after it in
// the part gets its logged step, and the next part's first step still counts
// from where the log puts it.
ClockReplay::Window ClockReplay::UnloggedWindow() const {
  const FrameLine& next = lines_[presented_];
  const uint32_t from = framework::LastClock;
  // The last logged interval of the part, which gave its last step.
  const bool twoInPart = presented_ > 1 && lines_[presented_ - 1].part == framework::PartIndex &&
                         lines_[presented_ - 2].part == framework::PartIndex;
  uint32_t target = twoInPart ? from + (lines_[presented_ - 1].clock - lines_[presented_ - 2].clock)
                              : from + (next.clock - from) / 2;
  const uint32_t divisor = PartDivisor(next.part);
  if (!divisor) return {target, 0, 0, false};
  // The readings that give the next frame its logged step: (lo, hi]; a single
  // step also comes of any shorter frame.
  const uint32_t hi = next.step == 1 ? next.clock - 1 : next.clock - next.step * divisor;
  const uint32_t lo = next.clock - (next.step + 1) * divisor;
  const auto after = [](uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) > 0; };
  const uint32_t expected = presented_ < waits_.size() ? waits_[presented_] : 1;
  const bool countsFromHere = framework::PartIndex == next.part ? waitsSincePresent_ + 1 == expected
                                                                : !TakesClock(next.part);
  if (framework::PartIndex != next.part && TakesClock(next.part)) {
    // The next part's own reading follows, a little later: leave it room below hi.
    const uint32_t latest = hi - divisor / 8;
    if (after(target, latest) && after(latest, from)) target = latest;
    return {target, from + 1, after(latest, from) ? latest : from, true};
  }
  if (!countsFromHere) return {target, 0, 0, false};
  // The frame's own work (its clock latch, its port accesses) comes before the
  // next wait: room is left for it below hi, or that wait finds its clock passed.
  const uint32_t latest = hi - std::min(kCatchUpMargin, (hi - lo) / 2);
  if (after(target, latest) && after(latest, from)) target = latest;
  if (!after(target, lo) && after(lo + 1, from)) target = lo + 1;
  const uint32_t earliest = after(lo + 1, from) ? lo + 1 : from + 1;
  return {target, earliest, after(latest, from) ? latest : from, true};
}

// The unshown frame's wait ends at the window's default, or where the steps
// chosen for it put it: the middle of their stretch, within the window.
uint32_t ClockReplay::UnshownTarget() {
  const Window w = UnloggedWindow();
  const uint64_t key = (uint64_t{presented_} << 16) | unshownSincePresent_++;
  const uint32_t divisor = PartDivisor(framework::PartIndex);
  const uint32_t from = framework::LastClock;
  const int32_t first = static_cast<int32_t>(w.earliest - from), last = static_cast<int32_t>(w.latest - from);
  if (!w.free || !divisor || first <= 0 || last < first) return w.target;
  const auto stepsAt = [&](uint32_t offset) { return std::max<uint32_t>(1, offset / divisor); };
  uint32_t target = w.target;
  if (const auto chosen = stepChoices_.find(key); chosen != stepChoices_.end()) {
    const int64_t mid = int64_t{chosen->second} * divisor + divisor / 2;
    target = from + static_cast<uint32_t>(std::clamp<int64_t>(mid, first, last));
  }
  unshown_.push_back({key, stepsAt(target - from), stepsAt(static_cast<uint32_t>(first)),
                      stepsAt(static_cast<uint32_t>(last))});
  return target;
}

bool ClockReplay::Wait() {
  if (presented_ >= lines_.size()) return false;
  const FrameLine& next = lines_[presented_];
  // A wait after a part's last frame (its closing frame that is not shown).
  if (framework::PartIndex != next.part) return WaitFor(UnshownTarget(), false);
  ++waitsSincePresent_;
  const uint32_t expected = presented_ < waits_.size() ? waits_[presented_] : 1;
  if (waitsSincePresent_ < expected) return WaitFor(UnshownTarget(), false);
  if (waitsSincePresent_ > expected) return false;  // not rehearsed (yet)
  partStartDue_ = false;  // a part that reads no clock of its own has begun its first frame
  return WaitFor(next.clock, true);
}

// The frame cycle's MusicClock latches the timer one bus cycle after the wait
// returns: wait until a latch then reads the wanted clock. The clock gains a
// little less than the machine time (each timer interrupt restarts the count),
// so the wait closes in on it in a few steps.
bool ClockReplay::WaitFor(uint32_t wanted, bool logged) {
  platform::Machine& m = *m_;
  // The frame cycle waits again while the clock reads LastClock: a wait that
  // would end there is left to the ordinary retrace wait.
  if (wanted == framework::LastClock) return false;
  for (int i = 0; i < kMaxApproaches; ++i) {
    const platform::Clock latch = m.Now() + platform::kPortCost;
    const int32_t ahead = static_cast<int32_t>(wanted - ClockAt(latch));
    if (ahead == 0) return true;
    if (ahead < 0) {
      if (logged) NoteBehind(wanted, ClockAt(latch));
      return false;  // the ordinary wait: the next frames may catch up
    }
    m.IdleUntil(m.Now() + static_cast<uint32_t>(ahead));
  }
  return true;
}

// A part's own first reading (LastClock at its start) is the first latch of the
// timer once the part runs. It lands in the middle of the window that gives the
// part's first frame its logged step. The wait runs with interrupts on, as if
// it came just before the reading's cli.
void ClockReplay::OnPort(bool write, uint16_t port, uint32_t value) {
  if (!write || port != kPitControl || value != kLatchCounter0 || inPort_) return;
  platform::Machine& m = *m_;
  if (m.pic().Requested() & 1) {
    // The period ended at the latch itself: its (instant) interrupt comes first,
    // as on a PC whose reading began a moment later, so the latch reads the
    // new period's start rather than falling back a period.
    inPort_ = true;
    const uint32_t flags = m.SaveFlags();
    m.RestoreFlags(0x202);
    m.Cli();
    if (flags & 0x200) m.RestoreFlags(flags);
    inPort_ = false;
  }
  if (!partStartDue_) return;
  if (presented_ >= lines_.size()) return;
  const FrameLine& next = lines_[presented_];
  if (framework::PartIndex != next.part) return;
  partStartDue_ = false;
  if (!TakesClock(next.part) || !PartDivisor(next.part)) return;
  const uint32_t at = ReadingFor(next.clock, next.step, PartDivisor(next.part));
  inPort_ = true;
  const uint32_t flags = m.SaveFlags();
  m.RestoreFlags(0x202);
  const int32_t ahead = static_cast<int32_t>(at - ClockAt(m.Now()));
  if (ahead > 0) m.IdleUntil(m.Now() + static_cast<uint32_t>(ahead));
  m.Cli();
  if (flags & 0x200) m.RestoreFlags(flags);
  inPort_ = false;
}

// A slower PC spends time presenting, and the song may move on meanwhile; the
// position after the present is what the log and the part's end test read.
// The run waits, tick by tick, until the song has reached where the log says,
// at most until the next frame's clock.
void ClockReplay::CatchUpWithPosition() {
  if (presented_ >= lines_.size() || !m_) return;
  const FrameLine& line = lines_[presented_];
  const uint16_t logged = static_cast<uint16_t>(((line.order & 0xFF) << 8) | (line.row & 0xFF));
  const uint32_t limit = presented_ + 1 < lines_.size() ? lines_[presented_ + 1].clock : line.clock + kPitCountsPerSecond;
  platform::Machine& m = *m_;
  // Only forward: a position past the logged one (a tick dropped on the other PC) stays.
  for (int i = 0; i < kMaxTicksToPosition && music::MusicPosition() < logged; ++i) {
    // Room is left for the frame's own work before its wait ends at the limit.
    const platform::Clock next = m.pit().NextEventTime();
    if (static_cast<int32_t>(limit - ClockAt(next)) <= static_cast<int32_t>(kCatchUpMargin)) return;
    m.IdleUntil(next);
  }
}

void ClockReplay::Presented() {
  if (presented_ < lines_.size() && divergence_.empty()) {
    const FrameLine& line = lines_[presented_];
    if (line.part != framework::PartIndex || line.clock != framework::LastClock || line.step != framework::FrameStep)
      divergence_ = "frame " + std::to_string(presented_ + 1) + ": part " + std::to_string(framework::PartIndex) +
                    " clock " + std::to_string(framework::LastClock) + " step " +
                    std::to_string(framework::FrameStep) + ", the log has part " + std::to_string(line.part) +
                    " clock " + std::to_string(line.clock) + " step " + std::to_string(line.step);
  }
  if (presented_ < lines_.size() && firstMismatch_ == SIZE_MAX) {
    const FrameLine& line = lines_[presented_];
    if (!divergence_.empty() || (checkPictures_ && line.hasCrc && framework::FrameBufferCrc() != line.crc))
      firstMismatch_ = presented_;
  }
  // A frame shown before the waits rehearsed for it: the unshown frame before
  // it was given too few steps to end its phase (a threshold or a path that
  // more steps would have carried past its end).
  if (firstShort_ == SIZE_MAX && unshownSincePresent_ > 0 && presented_ < waits_.size() &&
      waitsSincePresent_ < waits_[presented_])
    firstShort_ = presented_;
  waitsSeen_.push_back(waitsSincePresent_);
  waitsSincePresent_ = 0;
  unshownSincePresent_ = 0;
  ++presented_;
  if (presented_ < lines_.size()) {
    if (lines_[presented_].part != lines_[presented_ - 1].part) partStartDue_ = true;
    return;
  }
  if (presented_ == lines_.size() && m_) {
    // The logged run ended after this frame: Escape, seen by the test after the present.
    m_->keyboard().Press(platform::Keyboard::kEscape);
    m_->Poll();
  }
}

std::string ClockReplay::Divergence() const {
  if (!divergence_.empty()) return divergence_;
  if (presented_ < lines_.size())
    return "the show ended after " + std::to_string(presented_) + " of the log's " + std::to_string(lines_.size()) +
           " frames";
  return "";
}

namespace {

bool WriteAll(int fd, const void* data, size_t bytes) {
  const auto* p = static_cast<const char*>(data);
  while (bytes) {
    const ssize_t n = write(fd, p, bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    bytes -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

struct ClockReplay::Outcome {
  std::vector<uint32_t> waits;
  size_t firstMismatch = SIZE_MAX;
  size_t firstShort = SIZE_MAX;
  std::vector<Unshown> unshown;
};

namespace {

template <typename T>
bool WriteVector(int fd, const std::vector<T>& v) {
  const uint64_t n = v.size();
  return WriteAll(fd, &n, sizeof n) && WriteAll(fd, v.data(), n * sizeof(T));
}

template <typename T>
bool ReadVector(const std::vector<char>& bytes, size_t& at, std::vector<T>& v) {
  uint64_t n = 0;
  if (bytes.size() - at < sizeof n) return false;
  std::memcpy(&n, bytes.data() + at, sizeof n);
  at += sizeof n;
  if ((bytes.size() - at) / sizeof(T) < n) return false;
  v.resize(n);
  if (n) std::memcpy(v.data(), bytes.data() + at, n * sizeof(T));
  at += n * sizeof(T);
  return true;
}

}  // namespace

// Each rehearsal is a child process: the core's globals start fresh, as in the
// real run, and nothing of it is left behind but what it reports.
bool ClockReplay::RunRehearsal(const std::function<void(ClockReplay&)>& run, Outcome& out, std::string& error) {
  int fds[2];
  if (pipe(fds) != 0) {
    error = "cannot rehearse the replay (no pipe)";
    return false;
  }
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    error = "cannot rehearse the replay (no process)";
    return false;
  }
  if (child == 0) {
    close(fds[0]);
    ClockReplay rehearsal(lines_);
    rehearsal.waits_ = waits_;
    rehearsal.stepChoices_ = stepChoices_;
    rehearsal.checkPictures_ = true;
    try {
      run(rehearsal);
    } catch (...) {
      _exit(1);
    }
    const std::vector<uint64_t> firsts = {rehearsal.firstMismatch_, rehearsal.firstShort_};
    const bool ok = WriteVector(fds[1], rehearsal.waitsSeen_) && WriteVector(fds[1], firsts) &&
                    WriteVector(fds[1], rehearsal.unshown_);
    _exit(ok ? 0 : 1);
  }
  close(fds[1]);
  std::vector<char> bytes;
  char buffer[16384];
  for (;;) {
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  std::vector<uint64_t> firsts;
  size_t at = 0;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !ReadVector(bytes, at, out.waits) ||
      !ReadVector(bytes, at, firsts) || firsts.size() != 2 || !ReadVector(bytes, at, out.unshown)) {
    error = "the replay's rehearsal failed";
    return false;
  }
  out.firstMismatch = static_cast<size_t>(firsts[0]);
  out.firstShort = static_cast<size_t>(firsts[1]);
  return true;
}

// Rehearsals until the waits per frame stand still; then, while a picture
// differs from the log's, other step counts for the unshown frames before it
// (the latest two), each kept when the first difference moves on.
bool ClockReplay::Rehearse(const std::function<void(ClockReplay&)>& run, std::string& error) {
  struct Setting {
    std::vector<uint32_t> waits;
    std::map<uint64_t, uint32_t> choices;
    size_t firstMismatch;
  };
  Setting best{waits_, stepChoices_, 0};
  std::vector<std::pair<uint64_t, uint32_t>> tries;  // left for the difference at best.firstMismatch
  bool settled = false;
  for (int round = 0; round < kMaxRehearsals; ++round) {
    Outcome out;
    if (!RunRehearsal(run, out, error)) return false;
    // Past the first difference the run no longer follows the log, and its
    // waits there may swing between two counts from one rehearsal to the next
    // for ever: only those up to the difference have to settle.
    const size_t upTo = out.firstMismatch == SIZE_MAX ? SIZE_MAX : out.firstMismatch + 1;
    const auto settling = [upTo](const std::vector<uint32_t>& w) {
      return std::vector<uint32_t>(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(std::min(upTo, w.size())));
    };
    // A frame shown too early: its unshown frame gets one more step, the
    // waits stay as they were (taken over, they would swing back and forth
    // between the frame shown and not).
    if (out.firstShort != SIZE_MAX) {
      const Unshown* last = nullptr;
      for (const Unshown& u : out.unshown)
        if ((u.key >> 16) == out.firstShort) last = &u;
      if (last && last->steps < last->most) {
        stepChoices_[last->key] = last->steps + 1;
        continue;
      }
    }
    if (settling(out.waits) != settling(waits_)) {
      waits_ = std::move(out.waits);
      continue;
    }
    if (!settled || out.firstMismatch > best.firstMismatch) {
      settled = true;
      best = {waits_, stepChoices_, out.firstMismatch};
      tries.clear();
      if (out.firstMismatch == SIZE_MAX) return true;
      // The unshown frames before the difference, the latest first.
      std::vector<const Unshown*> before;
      for (const Unshown& u : out.unshown)
        if ((u.key >> 16) <= out.firstMismatch) before.push_back(&u);
      for (size_t i = before.size(), taken = 0; i-- > 0 && taken < kUnshownTried; ++taken) {
        const Unshown& u = *before[i];
        for (uint32_t d = 1; d <= u.most - u.fewest; ++d) {
          if (u.steps + d <= u.most) tries.emplace_back(u.key, u.steps + d);
          if (u.steps >= u.fewest + d) tries.emplace_back(u.key, u.steps - d);
        }
      }
    }
    if (tries.empty()) break;
    // The next one from the best setting so far.
    waits_ = best.waits;
    stepChoices_ = best.choices;
    stepChoices_[tries.front().first] = tries.front().second;
    tries.erase(tries.begin());
  }
  if (settled) {  // the run follows the best rehearsal (else the last one)
    waits_ = std::move(best.waits);
    stepChoices_ = std::move(best.choices);
  }
  return true;
}

}  // namespace host

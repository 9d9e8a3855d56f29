// The virtual PC: one machine clock in PIT counts, the devices as functions of
// that clock, and interrupt delivery at interruptible points (port accesses,
// waits, popf/sti). No threads: an interrupt handler runs inside the port
// access or wait that found it due, so nesting and re-entrancy guards behave
// as on the real machine and every run is reproducible.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pc/regs.h"
#include "platform/host/zeroed_memory.h"

namespace platform {

using Clock = uint64_t;                      // PIT input clock counts since power-on
inline constexpr uint32_t kPitHz = 1193182;  // PIT input clock
inline constexpr Clock kPortCost = 1;        // one ISA bus cycle, about 0.84 us

inline constexpr Clock SecondsToClock(double s) { return static_cast<Clock>(s * kPitHz + 0.5); }

class Pit;
class Pic;
class Keyboard;
class Vga;
class Bios;
class Dos;
class Extender;
class Gf1;

// A device reached through I/O ports.
class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual uint8_t In8(uint16_t port) = 0;
  virtual void Out8(uint16_t port, uint8_t value) = 0;
  // 16-bit accesses default to two byte accesses at port and port + 1.
  virtual uint16_t In16(uint16_t port);
  virtual void Out16(uint16_t port, uint16_t value);
  // False for a device whose port writes never bring any device's event
  // nearer nor raise an interrupt: the machine then keeps its schedule.
  virtual bool WritesMoveEvents() const { return true; }
};

// A device that changes state with time by itself (counter periods, retraces).
class TimedDevice {
 public:
  virtual ~TimedDevice() = default;
  virtual Clock NextEventTime() const = 0;  // UINT64_MAX when none is due
  virtual void RunTo(Clock now) = 0;        // handle every event up to now
};

// Host hooks. All optional; the null host runs headless on virtual time.
struct HostHooks {
  // Called at the start of every vertical retrace (the monitor's refresh), in
  // the order they were added: the host's watchers of the run, its sound, its
  // recorder, its window.
  std::vector<std::function<void(Clock now)>> vsync;
  // Called after every frame the program presents, in the order they were
  // added (the host points the core's video::PresentObserver at NotifyPresented).
  std::vector<std::function<void()>> presented;
  // Real-time hosts: the machine time that the wall clock has reached.
  std::function<Clock()> wallClock;
  // Real-time hosts: block until the wall clock reaches the given machine time.
  std::function<void(Clock until)> sleepUntil;
  // Text written to the console (already UTF-8, with terminal control where the host asked for it).
  std::function<void(const std::string&)> consoleOut;
  // Replaces the extender's retrace wait when it returns true (it has waited
  // itself: a clock replayed from a log); false leaves the ordinary wait.
  std::function<bool()> retraceWait;
};

struct MachineConfig {
  uint32_t ramBytes = 16u << 20;        // conventional + extended memory
  std::string environment = "ULTRASND=240,1,1,5,5";  // DOS environment, one NAME=VALUE per line
  std::string dataDir;                  // where the load service finds files ("" = current folder)
  bool useArchive = true;               // search the program file's archive first
  std::string programPath;              // the program file (for its appended archive)
  Clock frameCost = 0;                  // virtual time charged before every retrace wait
  bool consoleIsTerminal = false;       // redraw lines in place instead of printing plain lines
  std::string videoCard = "default";   // VESA card profile (vesa_bios.h); "none" = no VBE
};

class Machine {
 public:
  explicit Machine(const MachineConfig& config = {});
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  const MachineConfig& config() const { return config_; }
  HostHooks& hooks() { return hooks_; }

  // --- time ---
  Clock Now() const { return now_; }
  // CPU work: the clock moves on by `counts`, due interrupts are delivered.
  void Spend(Clock counts) {
    const Clock t = now_ + counts;
    if (t < nextEvent_) {  // nothing happens on the way
      now_ = t;
      return;
    }
    RunUntil(t);
  }
  // An idle wait up to machine time `until` (a real-time host sleeps here).
  void IdleUntil(Clock until);
  // Brings a real-time machine up to the wall clock (no-op headless).
  void CatchUpWithWall();

  // --- ports ---
  void MapPorts(uint16_t first, uint16_t last, PortDevice* device);
  uint8_t In8(uint16_t port);
  void Out8(uint16_t port, uint8_t value);
  uint16_t In16(uint16_t port);
  void Out16(uint16_t port, uint16_t value);
  uint64_t PortAccesses() const { return portAccesses_; }
  // Test support: every port access goes here too when set.
  std::function<void(bool write, uint16_t port, uint32_t value, int width)> portTrace;

  // --- interrupt flag and delivery ---
  void Cli() { if_ = false; }
  void Sti();
  bool InterruptsEnabled() const { return if_; }
  uint32_t SaveFlags() const { return if_ ? 0x202u : 0x002u; }
  void RestoreFlags(uint32_t flags);
  [[gnu::noinline]] void Poll();  // an interruptible point (kept out of the port accesses' common path)
  uint64_t InterruptsDelivered() const { return interruptsDelivered_; }
  // Replay support: interrupt handlers take no machine time, so that a clock
  // logged on another PC (whose handlers ran faster) can be read between any
  // two handler runs.
  void SetInstantInterrupts(bool on) { instantInterrupts_ = on; }

  // --- vectors and native code ---
  FarPtr RegisterCode(std::function<void()> fn);
  FarPtr RegisterCodeWithRegs(std::function<void(Regs&)> fn);
  void CallFar(FarPtr p, Regs& r);
  // Native code at a linear address (ROM routines a BIOS hands out by address,
  // called with the flat code selector).
  void PlaceCode(uint32_t linear, std::function<void(Regs&)> fn);
  void CallInterruptHandler(FarPtr p);  // pushf, far call; the handler irets
  FarPtr GetVector(uint8_t n) const;
  void SetVector(uint8_t n, FarPtr p);
  // Software interrupts served natively (BIOS int 10h and the like).
  void SetSoftwareInterrupt(uint8_t n, std::function<void(Regs&)> service);
  void SoftwareInterrupt(uint8_t n, Regs& r);

  // --- memory: a flat 32-bit linear address space ---
  uint32_t RamBytes() const { return static_cast<uint32_t>(ram_.size()); }
  uint8_t* Ram() { return ram_.data(); }
  uint8_t* Ptr(uint32_t linear) {
    if (linear < ram_.size()) return ram_.data() + linear;
    return RegionPtr(linear);
  }
  uint8_t* PtrChecked(uint32_t linear, uint32_t bytes);
  uint32_t LinearOf(const void* host) const;
  // Makes host memory reachable at a linear address above RAM (a mapped LFB).
  void MapRegion(uint32_t linear, uint32_t bytes, uint8_t* host);
  void UnmapRegion(uint32_t linear);

  // --- devices ---
  void AddTimedDevice(TimedDevice* d) {
    timed_.push_back(d);
    Reschedule();
  }
  // A device's next event may have moved earlier (port writes to a device whose
  // writes move events do this by themselves).
  void Reschedule() { nextEvent_ = 0; }
  Pit& pit() { return *pit_; }
  Pic& pic() { return *pic_; }
  Keyboard& keyboard() { return *keyboard_; }
  Vga& vga() { return *vga_; }
  Bios& bios() { return *bios_; }
  Dos& dos() { return *dos_; }
  Extender& extender() { return *extender_; }
  // Devices added by later layers (the sound card), owned by the machine.
  void Adopt(std::shared_ptr<void> device) { adopted_.push_back(std::move(device)); }

  // Raises a hardware interrupt line of the interrupt controller.
  void RaiseIrq(int line);

 private:
  bool QuickCycle();
  [[gnu::noinline]] uint8_t In8Slow(uint16_t port);
  [[gnu::noinline]] void Out8Slow(uint16_t port, uint8_t value);
  [[gnu::noinline]] uint16_t In16Slow(uint16_t port);
  [[gnu::noinline]] void Out16Slow(uint16_t port, uint16_t value);
  [[gnu::noinline, gnu::cold]] void Trace(bool write, uint16_t port, uint32_t value, int width);
  void RunUntil(Clock t);
  void DeliverInterrupts();
  void PollAfterWrite();
  uint8_t* RegionPtr(uint32_t linear);
  PortDevice* DeviceAt(uint16_t port) const { return ports_[port]; }

  MachineConfig config_;
  HostHooks hooks_;
  Clock now_ = 0;
  Clock nextEvent_ = 0;  // no device event is due before this time
  bool if_ = true;
  bool instantInterrupts_ = false;
  Clock portCost_ = kPortCost;  // 0 inside handlers with instant interrupts
  uint64_t portAccesses_ = 0;
  uint64_t interruptsDelivered_ = 0;
  ZeroedMemory ram_;
  struct Region { uint32_t linear, bytes; uint8_t* host; };
  std::vector<Region> regions_;
  std::vector<PortDevice*> ports_;
  std::vector<uint8_t> writesMoveEvents_;  // by port: the device's WritesMoveEvents
  std::vector<TimedDevice*> timed_;
  FarPtr vectors_[256]{};
  std::vector<std::function<void(Regs&)>> code_;
  std::vector<std::pair<uint32_t, std::function<void(Regs&)>>> placedCode_;
  std::function<void(Regs&)> softInts_[256];
  std::vector<std::shared_ptr<void>> adopted_;
  std::unique_ptr<Pit> pit_;
  std::unique_ptr<Pic> pic_;
  std::unique_ptr<Keyboard> keyboard_;
  std::unique_ptr<Vga> vga_;
  std::unique_ptr<Bios> bios_;
  std::unique_ptr<Dos> dos_;
  std::unique_ptr<Extender> extender_;
};

// The machine that pc:: calls go to.
// (Inline: every port access of the program comes through here.)
namespace detail {
extern constinit thread_local Machine* current;  // set through SetCurrent only
[[noreturn]] void NoCurrentMachine();
}  // namespace detail
inline Machine& Current() {
  if (!detail::current) detail::NoCurrentMachine();
  return *detail::current;
}
Machine* CurrentOrNull();
void SetCurrent(Machine* m);
// Runs the current machine's `presented` calls: what a host points the core's
// video::PresentObserver at.
void NotifyPresented();
// Makes a machine current for a scope (tests build machines side by side).
class ScopedMachine {
 public:
  explicit ScopedMachine(Machine& m) : prev_(CurrentOrNull()) { SetCurrent(&m); }
  ~ScopedMachine() { SetCurrent(prev_); }
 private:
  Machine* prev_;
};

// Code selector of native routines registered with RegisterCode.
inline constexpr uint16_t kNativeCodeSelector = 0x0008;

}  // namespace platform

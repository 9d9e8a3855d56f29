/*
 * Ties the virtual PC together: its clock, ports, interrupts, callable native code and memory.
 * Port accesses and RunUntil move now_ forward, and on reaching nextEvent_ the timed devices run
 * and waiting interrupts are delivered. nextEvent_ caches the earliest device event, and 0 makes
 * RunUntil ask the devices again. Interrupt handlers are native functions called in place, so they
 * can run in the middle of a port access and move the clock themselves.
 */
#include "platform/machine.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "platform/services/bios.h"
#include "platform/services/dos.h"
#include "platform/services/extender.h"
#include "platform/keyboard/keyboard.h"
#include "platform/interrupts/pic.h"
#include "platform/timer/pit.h"
#include "platform/vga/vesa_bios.h"
#include "platform/vga/vga.h"

namespace platform {

namespace {
// Native code lives at offsets of this size apart in the native code segment.
constexpr uint32_t kCodeStride = 16;
}  // namespace

// Split into two byte accesses, low byte first. The second port wraps from 0xFFFF to 0.
uint16_t PortDevice::In16(uint16_t port) {
  return static_cast<uint16_t>(In8(port) | (In8(static_cast<uint16_t>(port + 1)) << 8));
}
void PortDevice::Out16(uint16_t port, uint16_t value) {
  Out8(port, static_cast<uint8_t>(value));
  Out8(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

// A port nobody answers reads as all ones, as an empty ISA bus does.
namespace {
class OpenBus final : public PortDevice {
 public:
  uint8_t In8(uint16_t) override { return 0xFF; }
  void Out8(uint16_t, uint8_t) override {}
};
// It has no state, so all machines can share it.
OpenBus gOpenBus;
}  // namespace

Machine::Machine(const MachineConfig& config)
    : config_(config), ram_(config.ramBytes), ports_(65536, &gOpenBus), writesMoveEvents_(65536, 1) {
  code_.reserve(64);
  code_.emplace_back();  // offset 0 is no routine
  // Made before the other devices, since raising or delivering an interrupt goes through pic_.
  pic_ = std::make_unique<Pic>(*this);
  pit_ = std::make_unique<Pit>(*this);
  keyboard_ = std::make_unique<Keyboard>(*this);
  vga_ = std::make_unique<Vga>(*this);
  bios_ = std::make_unique<Bios>(*this);
  dos_ = std::make_unique<Dos>(*this);
  extender_ = std::make_unique<Extender>(*this);
  if (!InstallVideoCard(*this, config_.videoCard))
    throw std::invalid_argument("platform::Machine: no video card profile named " + config_.videoCard);
}

// Clears the pointer if it names this machine, so destroying one machine leaves another one
// current.
Machine::~Machine() {
  if (detail::current == this) detail::current = nullptr;
}

namespace detail {
// Each thread has its own current machine, so one set on one thread is not seen on another.
constinit thread_local Machine* current = nullptr;
void NoCurrentMachine() { throw std::logic_error("platform::Current: no machine is current"); }
}  // namespace detail

Machine* CurrentOrNull() { return detail::current; }
void SetCurrent(Machine* m) { detail::current = m; }

void NotifyPresented() {
  for (const auto& call : Current().hooks().presented) call();
}

// --- time ---

void Machine::RunUntil(Clock t) {
  for (;;) {
    // Say now_ is 100, t is 200 and a device event is due at 150. The first passes move now_ to
    // 150 and run the devices. If the next event is at 250, that is cached in nextEvent_ and this
    // branch then sets now_ to 200.
    if (t < nextEvent_) {  // nothing happens on the way
      if (t > now_) now_ = t;
      return;
    }
    // Comes before the devices are asked for their times, because a handler may change them.
    DeliverInterrupts();  // a request raised since the last look
    Clock next = std::numeric_limits<Clock>::max();
    for (TimedDevice* d : timed_) next = std::min(next, d->NextEventTime());
    if (next > t) {
      nextEvent_ = next;
      continue;
    }
    // An overdue event is handled at the present time, so the clock doesn't go back.
    if (next > now_) now_ = next;
    for (TimedDevice* d : timed_) d->RunTo(now_);
    DeliverInterrupts();
    nextEvent_ = 0;  // the events just handled (and any handler) may have set new ones
    // A handler's own port accesses can carry now_ past t, so the caller may get back later than
    // it asked.
    if (now_ >= t) return;
  }
}

// A time already reached still polls, so a program that waits in a loop gets its interrupts.
void Machine::IdleUntil(Clock until) {
  if (until <= now_) {
    Poll();
    return;
  }
  if (hooks_.sleepUntil) hooks_.sleepUntil(until);
  RunUntil(until);
}

// Without a wall clock hook this does nothing. A wall clock that lags behind now_ doesn't hold the
// machine back.
void Machine::CatchUpWithWall() {
  if (!hooks_.wallClock) return;
  const Clock wall = hooks_.wallClock();
  if (wall > now_) RunUntil(wall);
}

// --- ports ---

void Machine::MapPorts(uint16_t first, uint16_t last, PortDevice* device) {
  const bool moves = device->WritesMoveEvents();
  // The counter is wider than a port number, so a range ending at 0xFFFF terminates. A later
  // mapping replaces an earlier one.
  for (uint32_t p = first; p <= last; ++p) {
    ports_[p] = device;
    writesMoveEvents_[p] = moves;
  }
}

// Out of the accesses' way: their common path then needs no stack frame.
void Machine::Trace(bool write, uint16_t port, uint32_t value, int width) { portTrace(write, port, value, width); }

// The bus cycle of an access, in the common case: no device event falls due
// on the way and nobody traces. Then it is spent here and the access goes
// straight to the device; otherwise the access takes its full form (the
// ...Slow functions), which spends the cycle itself.
inline bool Machine::QuickCycle() {
  const Clock t = now_ + portCost_;
  // Decided before anything changes, because the slow form counts and spends the cycle itself.
  // With now_ 100, a cost of 3 and nextEvent_ 103 the event is due, so the slow form is taken.
  if (t >= nextEvent_ || portTrace) return false;
  ++portAccesses_;
  now_ = t;
  return true;
}

// Poll, without the calls when no device event is due and no request waits.
inline void Machine::PollAfterWrite() {
  if (now_ >= nextEvent_ || (if_ && pic_->Requested() != 0)) Poll();
}

uint8_t Machine::In8(uint16_t port) {
  if (!QuickCycle()) [[unlikely]] return In8Slow(port);
  return DeviceAt(port)->In8(port);
}

uint8_t Machine::In8Slow(uint16_t port) {
  ++portAccesses_;
  Spend(portCost_);
  const uint8_t v = DeviceAt(port)->In8(port);
  // A read is traced after the device has answered, when its value is known. Writes are traced
  // before the device acts.
  if (portTrace) Trace(false, port, v, 8);
  return v;
}

void Machine::Out8(uint16_t port, uint8_t value) {
  if (!QuickCycle()) [[unlikely]] return Out8Slow(port, value);
  DeviceAt(port)->Out8(port, value);
  // The write may have moved the device's next event, which would leave the cached nextEvent_ out
  // of date.
  if (writesMoveEvents_[port]) Reschedule();
  PollAfterWrite();  // the write may have raised an interrupt (an end of interrupt releases the next)
}

void Machine::Out8Slow(uint16_t port, uint8_t value) {
  ++portAccesses_;
  Spend(portCost_);
  if (portTrace) Trace(true, port, value, 8);
  DeviceAt(port)->Out8(port, value);
  if (writesMoveEvents_[port]) Reschedule();
  PollAfterWrite();
}

uint16_t Machine::In16(uint16_t port) {
  if (!QuickCycle()) [[unlikely]] return In16Slow(port);
  return DeviceAt(port)->In16(port);
}

uint16_t Machine::In16Slow(uint16_t port) {
  ++portAccesses_;
  Spend(portCost_);
  const uint16_t v = DeviceAt(port)->In16(port);
  if (portTrace) Trace(false, port, v, 16);
  return v;
}

void Machine::Out16(uint16_t port, uint16_t value) {
  if (!QuickCycle()) [[unlikely]] return Out16Slow(port, value);
  DeviceAt(port)->Out16(port, value);
  // A 16-bit write can reach two ports, so either one's flag is enough.
  if (writesMoveEvents_[port] | writesMoveEvents_[static_cast<uint16_t>(port + 1)]) Reschedule();
  PollAfterWrite();
}

void Machine::Out16Slow(uint16_t port, uint16_t value) {
  ++portAccesses_;
  Spend(portCost_);
  if (portTrace) Trace(true, port, value, 16);
  DeviceAt(port)->Out16(port, value);
  if (writesMoveEvents_[port] | writesMoveEvents_[static_cast<uint16_t>(port + 1)]) Reschedule();
  PollAfterWrite();
}

// --- interrupts ---

void Machine::RaiseIrq(int line) {
  pic_->Raise(line);
  Reschedule();
}

void Machine::Sti() {
  if_ = true;
  // Requests that waited while interrupts were off are delivered before this returns.
  Poll();
}

void Machine::RestoreFlags(uint32_t flags) {
  // 0x200 is the interrupt flag's bit in the x86 flags register.
  if_ = (flags & 0x200) != 0;
  Poll();
}

// Catches up at the present time without moving the clock itself, though a handler it calls may do
// so.
void Machine::Poll() {
  if (now_ >= nextEvent_) {
    for (TimedDevice* d : timed_) d->RunTo(now_);
    nextEvent_ = 0;
  }
  DeliverInterrupts();
}

void Machine::DeliverInterrupts() {
  // Goes round again after each handler, since its end of interrupt may have released another
  // line. A handler that sends none blocks its own line and those below it.
  while (if_) {
    if (pic_->Requested() == 0) return;  // the common case, without the priority walk
    const int line = pic_->Deliverable();
    if (line < 0) return;
    // Must come before the call: with the line in service, a handler that turns interrupts on can
    // be interrupted by higher priorities but not by its own line.
    pic_->Acknowledge(line);
    ++interruptsDelivered_;
    const Clock cost = portCost_;
    // Makes the far call and the handler's port accesses cost no time. A nested delivery saves and
    // restores 0, and the outermost one brings back the real cost.
    if (instantInterrupts_) portCost_ = 0;
    CallInterruptHandler(vectors_[8 + line]);
    portCost_ = cost;
  }
}

FarPtr Machine::RegisterCode(std::function<void()> fn) {
  return RegisterCodeWithRegs([fn = std::move(fn)](Regs&) { fn(); });
}

FarPtr Machine::RegisterCodeWithRegs(std::function<void(Regs&)> fn) {
  code_.push_back(std::move(fn));
  // The routine in slot 3 gets offset 48, which CallFar divides by 16 to find the slot again.
  return FarPtr{kNativeCodeSelector, static_cast<uint32_t>((code_.size() - 1) * kCodeStride)};
}

void Machine::PlaceCode(uint32_t linear, std::function<void(Regs&)> fn) {
  // Placing code at an address already in use replaces what was there, so each address has one
  // routine.
  for (auto& [at, code] : placedCode_) {
    if (at == linear) {
      code = std::move(fn);
      return;
    }
  }
  placedCode_.emplace_back(linear, std::move(fn));
}

void Machine::CallFar(FarPtr p, Regs& r) {
  Spend(4 * portCost_);
  if (p.selector == kNativeCodeSelector) {
    // Placed code is searched first and by exact address, so it wins over a registered routine at
    // the same offset.
    for (auto& [linear, fn] : placedCode_) {
      if (linear == p.offset) {
        fn(r);
        return;
      }
    }
  }
  const uint32_t index = p.offset / kCodeStride;
  // Refuses another selector, an offset between two slots, the empty slot 0 and anything past the
  // last routine.
  if (p.selector != kNativeCodeSelector || p.offset % kCodeStride || index == 0 || index >= code_.size())
    throw std::logic_error("platform::Machine::CallFar: no code at that address");
  code_[index](r);
}

void Machine::CallInterruptHandler(FarPtr p) {
  // pushf; cli; call far ... iret restores the flags.
  const bool saved = if_;
  if_ = false;
  // The handler starts with fresh registers and its results are dropped, so the interrupted code
  // keeps its own.
  Regs r;
  CallFar(p, r);
  if_ = saved;
}

FarPtr Machine::GetVector(uint8_t n) const { return vectors_[n]; }
void Machine::SetVector(uint8_t n, FarPtr p) { vectors_[n] = p; }

void Machine::SetSoftwareInterrupt(uint8_t n, std::function<void(Regs&)> service) {
  softInts_[n] = std::move(service);
}

void Machine::SoftwareInterrupt(uint8_t n, Regs& r) {
  // A number without a service does nothing and leaves the registers as they were.
  if (softInts_[n]) softInts_[n](r);
}

// --- memory ---

uint8_t* Machine::RegionPtr(uint32_t linear) {
  // The subtraction follows the lower bound test, as it would wrap for an address below the
  // region. Where regions overlap, the one mapped first wins.
  for (const Region& r : regions_)
    if (linear >= r.linear && linear - r.linear < r.bytes) return r.host + (linear - r.linear);
  return nullptr;
}

uint8_t* Machine::PtrChecked(uint32_t linear, uint32_t bytes) {
  // Added in 64 bits: 0xFFFFFFF0 plus 0x20 would wrap to 0x10 in 32 and seem to fit. The whole
  // range must lie in RAM or in one region, so a range across two gives null.
  if (uint64_t{linear} + bytes <= ram_.size()) return ram_.data() + linear;
  for (const Region& r : regions_)
    if (linear >= r.linear && uint64_t{linear} + bytes <= uint64_t{r.linear} + r.bytes)
      return r.host + (linear - r.linear);
  return nullptr;
}

// The way back from a host pointer to a linear address, with RAM searched first as in PtrChecked.
uint32_t Machine::LinearOf(const void* host) const {
  const auto* p = static_cast<const uint8_t*>(host);
  if (p >= ram_.data() && p < ram_.data() + ram_.size()) return static_cast<uint32_t>(p - ram_.data());
  for (const Region& r : regions_)
    if (p >= r.host && p < r.host + r.bytes) return r.linear + static_cast<uint32_t>(p - r.host);
  throw std::logic_error("platform::Machine::LinearOf: not in the machine's memory");
}

void Machine::MapRegion(uint32_t linear, uint32_t bytes, uint8_t* host) {
  // Keeps the pointer and not a copy, so the host block must outlive the mapping.
  regions_.push_back({linear, bytes, host});
}

void Machine::UnmapRegion(uint32_t linear) {
  // Matches the start address exactly and removes every region that begins there. An address
  // inside a region removes nothing.
  regions_.erase(std::remove_if(regions_.begin(), regions_.end(),
                                [&](const Region& r) { return r.linear == linear; }),
                 regions_.end());
}

}  // namespace platform

// The core's seam on a real DOS PC: port I/O by in/out, the interrupt flag by
// cli/sti, flat memory through the image's selectors, and the extender's and
// DOS's services as HORIZON.EXE's own extender provides them.
#include "dos/extender.h"
#include "dos/gus_probe.h"
#include "dos/port_io.h"
#include "pc/pc.h"
#include "pc/pc_services.h"

namespace pc {

namespace {
constexpr uint16_t kFlatCodeSelector = 0x38;  // code, base 0: a BIOS routine at its linear address

// Mapped physical ranges, for PtrChecked.
struct Range {
  uint32_t start, bytes;
};
Range gMapped[4];

bool Inside(uint32_t linear, uint32_t bytes, uint32_t start, uint32_t size) {
  return linear >= start && bytes <= size && linear - start <= size - bytes;
}

dos::RealRegs ToReal(const Regs& r) {
  dos::RealRegs x;
  x.eax = r.eax, x.ebx = r.ebx, x.ecx = r.ecx, x.edx = r.edx, x.esi = r.esi, x.edi = r.edi, x.ebp = r.ebp;
  x.ds = r.ds, x.es = r.es;
  return x;
}
void FromReal(const dos::RealRegs& x, Regs& r) {
  r.eax = x.eax, r.ebx = x.ebx, r.ecx = x.ecx, r.edx = x.edx, r.esi = x.esi, r.edi = x.edi, r.ebp = x.ebp;
  r.ds = x.ds, r.es = x.es;
  r.carry = x.carry;
}
}  // namespace

uint8_t inp(uint16_t port) { return dos::inp(port); }
void outp(uint16_t port, uint8_t value) { dos::outp(port, value); }
uint16_t inpw(uint16_t port) { return dos::inpw(port); }
void outpw(uint16_t port, uint16_t value) { dos::outpw(port, value); }

void cli() { dos::Cli(); }
void sti() { dos::Sti(); }
uint32_t SaveFlags() { return dos::SaveFlags(); }
void RestoreFlags(uint32_t flags) { dos::RestoreFlags(flags); }

// As the extender starts the program: round to nearest, exceptions masked,
// and doubles rounded as doubles (53-bit precision), as on every other PC of
// the core.
void ResetFpu() {
  const uint16_t control = 0x027F;
  __asm__ volatile("fninit; fldcw %0" ::"m"(control));
}

uint8_t* Ptr(uint32_t linear) { return dos::LinearPtr(linear); }
uint8_t* PtrChecked(uint32_t linear, uint32_t bytes) {
  const dos::LinkBlock& l = *dos::g_link;
  bool ok = Inside(linear, bytes, 0, 0x110000) || Inside(linear, bytes, l.imageBase, l.xmsBytes);
  for (const Range& m : gMapped) ok = ok || (m.bytes && Inside(linear, bytes, m.start, m.bytes));
  return ok ? dos::LinearPtr(linear) : nullptr;
}
uint32_t LinearOf(const void* host) { return dos::LinearOf(host); }

void RealModeInt(uint8_t n, Regs& r) {
  dos::RealRegs x = ToReal(r);
  dos::RealInterrupt(n, x);
  FromReal(x, r);
}

FarPtr CodeAddress(void (*fn)()) {
  return FarPtr{dos::kCodeSelector, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(fn))};
}
FarPtr CodeAt(uint32_t linear) { return FarPtr{kFlatCodeSelector, linear}; }

void CallFar(FarPtr p, Regs& r) {
  dos::RealRegs x = ToReal(r);
  dos::CallInPlace(p.selector == kFlatCodeSelector ? p.offset : dos::LinearOf(reinterpret_cast<void*>(p.offset)), x);
  FromReal(x, r);
}

// Handlers on this PC are the program's own routines (the extender's default
// ones pass the interrupt on to real mode).
void CallInterruptHandler(FarPtr p) { reinterpret_cast<void (*)()>(p.offset)(); }

bool LoadFile(const char* name, uint32_t* address, uint32_t* bytes) { return dos::LoadFile(name, *address, *bytes); }
bool Allocate(uint32_t bytes, uint32_t* address) { return dos::Allocate(bytes, *address); }

bool MapPhysical(uint32_t physical, uint32_t bytes, uint32_t* address) {
  if (!dos::MapPhysical(physical, bytes, *address)) return false;
  for (Range& m : gMapped) {
    if (m.bytes == 0 || m.start == *address) {
      m = Range{*address, bytes};
      break;
    }
  }
  return true;
}
void ReleaseMapping(uint32_t address) {
  for (Range& m : gMapped)
    if (m.start == address) m = Range{0, 0};
  dos::ReleaseMapping(address);
}

uint32_t KeyboardWatch(int install) { return dos::KeyboardWatch(install != 0); }
uint32_t WaitRetrace() { return dos::WaitRetrace(); }
uint32_t LowBuffer(uint32_t bytes) { return dos::LowBuffer(bytes); }

uint32_t VgaWindowAddress() { return dos::VgaWindowLinear(); }
uint32_t ImageBase() { return dos::ImageBase(); }
uint16_t FlatDataSelector() { return dos::ZeroSelector(); }
uint16_t EnvironmentSelector() { return dos::EnvironmentSelector(); }
uint32_t EnvironmentAddress() { return dos::g_link->envSeg ? dos::DemoEnvironment() : 0; }

void PrintString(const char* text) { dos::PrintString(text); }
void FlushKeyboard() { dos::FlushKeyboard(); }
FarPtr GetVector(uint8_t n) {
  const dos::FarAddress v = dos::GetVector(n);
  return FarPtr{v.selector, v.offset};
}
void SetVector(uint8_t n, FarPtr handler) { dos::SetVector(n, dos::FarAddress{handler.selector, handler.offset}); }
void Exit(int code) { dos::Exit(code); }

}  // namespace pc

// The seam on the virtual PC: every call goes to the current machine.
#include "pc/pc.h"

#include <cfenv>

#include "platform/services/dos.h"
#include "platform/services/extender.h"
#include "platform/machine.h"
#include "pc/pc_services.h"

namespace pc {

using platform::Current;

// The current machine is thread-local, so each calling thread needs its own SetCurrent first;
// without one, Current() does not return. Handlers of due interrupts can run inside these four
// calls.
uint8_t inp(uint16_t port) { return Current().In8(port); }
void outp(uint16_t port, uint8_t value) { Current().Out8(port, value); }
uint16_t inpw(uint16_t port) { return Current().In16(port); }
void outpw(uint16_t port, uint16_t value) { Current().Out16(port, value); }

// Acts on the calling host thread's floating-point state, so it needs no current machine.
void ResetFpu() {
  std::fesetround(FE_TONEAREST);
  std::feclearexcept(FE_ALL_EXCEPT);
}

void cli() { Current().Cli(); }
void sti() { Current().Sti(); }
// Gives 0x202 with interrupts enabled and 0x002 without. Passing the value to RestoreFlags,
// instead of calling sti, keeps interrupts off for an outer section that had already disabled
// them.
uint32_t SaveFlags() { return Current().SaveFlags(); }
void RestoreFlags(uint32_t flags) { Current().RestoreFlags(flags); }

uint8_t* Ptr(uint32_t linear) { return Current().Ptr(linear); }
uint8_t* PtrChecked(uint32_t linear, uint32_t bytes) { return Current().PtrChecked(linear, bytes); }
uint32_t LinearOf(const void* host) { return Current().LinearOf(host); }

void RealModeInt(uint8_t n, Regs& r) { Current().extender().RealModeInterrupt(n, r); }

FarPtr CodeAddress(void (*fn)()) { return Current().RegisterCode(fn); }
// Forms the pointer without registering or checking anything, unlike CodeAddress; native code at
// such an address comes from Machine::PlaceCode.
FarPtr CodeAt(uint32_t linear) { return FarPtr{platform::kFlatCodeSelector, linear}; }
void CallFar(FarPtr p, Regs& r) { Current().CallFar(p, r); }
void CallInterruptHandler(FarPtr p) { Current().CallInterruptHandler(p); }

// Both out-pointers are dereferenced to form references, so neither may be null, even when the
// caller has no use for the size.
bool LoadFile(const char* name, uint32_t* address, uint32_t* bytes) {
  return Current().extender().LoadFile(name, *address, *bytes);
}
bool Allocate(uint32_t bytes, uint32_t* address) { return Current().extender().Allocate(bytes, *address); }
bool MapPhysical(uint32_t physical, uint32_t bytes, uint32_t* address) {
  return Current().extender().MapPhysical(physical, bytes, *address);
}
void ReleaseMapping(uint32_t address) { Current().extender().ReleaseMapping(address); }
uint32_t KeyboardWatch(int install) { return Current().extender().KeyboardWatch(install != 0); }
uint32_t WaitRetrace() { return Current().extender().WaitRetrace(); }
uint32_t LowBuffer(uint32_t bytes) { return Current().extender().ImageBuffer(bytes); }

uint32_t VgaWindowAddress() { return Current().extender().VgaWindowAddress(); }
uint32_t ImageBase() { return platform::kImageLow; }
uint16_t FlatDataSelector() { return platform::kFlatDataSelector; }
uint16_t EnvironmentSelector() { return platform::kEnvironmentSelector; }
uint32_t EnvironmentAddress() { return Current().extender().EnvironmentAddress(); }

void PrintString(const char* text) { Current().dos().PrintString(text); }
void FlushKeyboard() { Current().dos().FlushKeyboard(); }
FarPtr GetVector(uint8_t n) { return Current().dos().GetVector(n); }
// Goes through Dos, not straight to the machine, so that the vector is swapped with interrupts
// off.
void SetVector(uint8_t n, FarPtr handler) { Current().dos().SetVector(n, handler); }
// Does not return: Dos::Exit jumps to its exitJump, or aborts the process when none is set.
void Exit(int code) { Current().dos().Exit(code); }

}  // namespace pc

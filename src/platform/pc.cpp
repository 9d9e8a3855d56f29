#include "platform/pc.h"

#include "platform/extender.h"
#include "platform/machine.h"

namespace pc {

using platform::Current;

uint8_t inp(uint16_t port) { return Current().In8(port); }
void outp(uint16_t port, uint8_t value) { Current().Out8(port, value); }
uint16_t inpw(uint16_t port) { return Current().In16(port); }
void outpw(uint16_t port, uint16_t value) { Current().Out16(port, value); }

void cli() { Current().Cli(); }
void sti() { Current().Sti(); }
uint32_t SaveFlags() { return Current().SaveFlags(); }
void RestoreFlags(uint32_t flags) { Current().RestoreFlags(flags); }

uint8_t* Ptr(uint32_t linear) { return Current().Ptr(linear); }
uint8_t* PtrChecked(uint32_t linear, uint32_t bytes) { return Current().PtrChecked(linear, bytes); }
uint32_t LinearOf(const void* host) { return Current().LinearOf(host); }

void RealModeInt(uint8_t n, Regs& r) { Current().extender().RealModeInterrupt(n, r); }

FarPtr CodeAddress(void (*fn)()) { return Current().RegisterCode(fn); }
void CallFar(FarPtr p, Regs& r) { Current().CallFar(p, r); }
void CallInterruptHandler(FarPtr p) { Current().CallInterruptHandler(p); }

}  // namespace pc

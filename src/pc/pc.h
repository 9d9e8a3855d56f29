// What the demo core sees of its PC: port I/O, the interrupt flag, flat
// memory by linear address, real-mode interrupts through the extender, and far
// code addresses; pc_services.h adds the extender's services and DOS. Plain
// functions that every PC of the core implements; on the virtual PC each call
// goes to the current machine.
#pragma once
#include <cstdint>

#include "pc/regs.h"

namespace pc {

using platform::FarPtr;
using platform::Regs;
using platform::RealToLinear;

// Port I/O. Each access costs one ISA bus cycle of virtual time and is a point
// where a pending interrupt is delivered (when the interrupt flag is set).
uint8_t inp(uint16_t port);
void outp(uint16_t port, uint8_t value);
uint16_t inpw(uint16_t port);
void outpw(uint16_t port, uint16_t value);

// The interrupt flag (cli/sti, pushf/popf).
void cli();
void sti();
uint32_t SaveFlags();              // pushf
void RestoreFlags(uint32_t flags); // popf: may deliver a pending interrupt

// The floating-point unit back in its initial state: round to nearest, all
// exceptions masked, none pending.
void ResetFpu();

// Flat 32-bit memory. Linear addresses are what the extender hands out; the
// first megabyte is conventional memory (real-mode segment:offset reach it).
uint8_t* Ptr(uint32_t linear);                          // host pointer, unchecked
uint8_t* PtrChecked(uint32_t linear, uint32_t bytes);   // nullptr when outside memory
uint32_t LinearOf(const void* host);                    // inverse of Ptr
inline uint8_t* RealPtr(uint16_t seg, uint16_t off) { return Ptr(platform::RealToLinear(seg, off)); }

// Real-mode interrupt through the extender's service (int 62h).
void RealModeInt(uint8_t n, Regs& r);

// Native routines reachable through far addresses: interrupt handlers set with
// DOS 25h and code that a BIOS hands out (the VBE protected-mode window function).
FarPtr CodeAddress(void (*fn)());
FarPtr CodeAt(uint32_t linear);         // code at a linear address (a BIOS routine), with the flat code selector
void CallFar(FarPtr p, Regs& r);        // far call with a register image
void CallInterruptHandler(FarPtr p);    // pushf + far call, as a chained handler expects

}  // namespace pc

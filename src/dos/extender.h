// The 32-bit half of HORIZON.EXE's DOS extender. The program runs in one flat
// protected-mode image whose selectors are based at the image's linear
// address; linear addresses (what the services hand out, real-mode memory,
// the video card's frame buffer) are reached through LinearPtr.
//
// Interrupt 61h (AH = service, carry = failure):
//   10h load file      EDX = name            -> EAX = linear address, ECX = size
//   40h allocate       ECX = bytes           -> EAX = linear address
//   47h map physical   EBX = address, ECX = bytes -> EAX = linear address
//   48h release        EAX = address from 47h
//   04h KeyboardWatch  AL = 1 install, 0 remove -> EAX = key-state table
//   20h WaitRetrace                          -> EAX = timer ticks since the last call
// Interrupt 62h: the real-mode interrupt whose number was pushed before the
//   call; general registers both ways, ES from and to RealEs.
// Interrupt 21h: 09h print ("$"), 0Ch flush keyboard, 25h/35h the
//   protected-mode vectors (IRQ 0 and 1 are 08h and 09h), 4Ch exit.
#pragma once
#include <cstdint>

#include "dos/link.h"

namespace dos {

struct RealRegs {
  uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0, esi = 0, edi = 0, ebp = 0;
  uint16_t ds = 0, es = 0;
  bool carry = false;
};

struct FarAddress {
  uint16_t selector = 0;
  uint32_t offset = 0;
};

// The frame that the service interrupts hand to C++ (pushad order, then the
// segment registers and the caller's return frame).
struct ServiceFrame {
  uint32_t edi, esi, ebp, esp, ebx, edx, ecx, eax;
  uint32_t gs, fs, es, ds;
  uint32_t eip, cs, eflags;
  uint32_t callerStack[1];
};

extern "C" LinkBlock* g_link;

inline uint32_t ImageBase() { return g_link->imageBase; }
inline uint8_t* LinearPtr(uint32_t linear) { return reinterpret_cast<uint8_t*>(linear - ImageBase()); }
inline uint32_t LinearOf(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)) + ImageBase(); }
inline uint16_t SegmentOf(uint32_t linear) { return static_cast<uint16_t>(linear >> 4); }
inline uint16_t OffsetOf(uint32_t linear) { return static_cast<uint16_t>(linear & 15); }

// Interrupt flag.
inline uint32_t SaveFlags() {
  uint32_t f;
  __asm__ volatile("pushfl; popl %0" : "=r"(f)::"memory");
  return f;
}
inline void RestoreFlags(uint32_t f) { __asm__ volatile("pushl %0; popfl" ::"r"(f) : "memory", "cc"); }
inline void Cli() { __asm__ volatile("cli" ::: "memory"); }
inline void Sti() { __asm__ volatile("sti" ::: "memory"); }

// Real mode: an interrupt (through the real-mode vector table) or a handler
// called as an interrupt, and a far call.
void RealInterrupt(uint8_t n, RealRegs& r);
void RealCallHandler(uint32_t segOff, RealRegs& r);
void RealFarCall(uint32_t segOff, RealRegs& r);
// A near call into code at a linear address (a BIOS's protected-mode entry),
// with eax..edi passed both ways.
void CallInPlace(uint32_t linear, RealRegs& r);

// Services (also reachable through interrupts 61h, 62h and 21h).
bool LoadFile(const char* name, uint32_t& linear, uint32_t& size);  // a missing file exits
bool Allocate(uint32_t bytes, uint32_t& linear);
bool MapPhysical(uint32_t physical, uint32_t bytes, uint32_t& linear);
void ReleaseMapping(uint32_t linear);
uint32_t KeyboardWatch(bool install);
// The program has presented a frame: the keyboard watch lets in the key
// changes it held back so that each is seen (dos/key_watch.h).
void FrameShown();
uint32_t WaitRetrace();
inline uint16_t RealEs = 0;  // ES of int 62h's real-mode interrupt

void PrintString(const char* dollarTerminated);
void FlushKeyboard();
FarAddress GetVector(uint8_t n);
void SetVector(uint8_t n, FarAddress handler);
[[noreturn]] void Exit(int code);

// Files, through the transfer buffer. -1 on failure.
int OpenFile(const char* name);
int CreateFile(const char* name);
int32_t ReadFile(int handle, void* dst, uint32_t bytes);
int32_t WriteFile(int handle, const void* src, uint32_t bytes);
int32_t SeekFile(int handle, int32_t offset, int whence);  // new position, -1 on failure
void CloseFile(int handle);
bool DeleteFile(const char* name);
bool RenameFile(const char* from, const char* to);

// Room below 1 MB for buffers a BIOS reads or fills (zeroed); 0 when full.
uint32_t LowBuffer(uint32_t bytes);
// The extender's variables.
inline uint32_t VgaWindowLinear() { return 0xA0000; }
inline uint32_t EnvironmentLinear() { return uint32_t{g_link->envSeg} << 4; }
inline uint16_t EnvironmentSelector() { return kEnvSelector; }
inline uint16_t ZeroSelector() { return kZeroSelector; }
// The program's own path, from the environment block.
const char* ProgramPath();
// The command tail (PSP 80h), zero-terminated.
const char* CommandTail();

// For the program around the demo: called after each retrace wait, and at
// exit before the machine is put back (log files are written there; the
// result is the exit code to use).
inline void (*RetraceHook)() = nullptr;
inline int (*ExitHook)(int code) = nullptr;

}  // namespace dos

// The program's entry, run by the extender; its result is the exit code.
int HorizonMain();

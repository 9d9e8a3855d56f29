// What the demo core sees of its DOS extender and of DOS itself: the
// extender's services (interrupt 61h) and variables, and the DOS interrupt 21h
// functions the program calls. Together with pc.h this is all the core knows of
// its PC; every PC the core runs on (the virtual PC, a real DOS PC under our own
// extender, the browser) implements these functions.
//
// Plain functions on plain types: addresses are 32-bit linear addresses in the
// flat memory of pc.h (reach them with pc::Ptr), results come back through
// pointers, failure is a false result. None of them throws.
#pragma once
#include <cstdint>

#include "pc/regs.h"

namespace pc {

using platform::FarPtr;

// --- Extender services ---

// 10h: loads the whole file `name` (zero-terminated; the program file's appended
// archive is searched first) into new memory; *address and *bytes receive its
// linear address and size. False when the file is there but does not fit in
// memory. A file that cannot be found does not return: the extender prints
// "    \xFE File Not Found : NAME\r\n" and the program ends with exit code 1.
bool LoadFile(const char* name, uint32_t* address, uint32_t* bytes);

// 40h: a new block of `bytes` bytes; *address receives its linear address
// (16-byte aligned). False when the memory is not there; *address is then left
// alone. Blocks are never given back.
bool Allocate(uint32_t bytes, uint32_t* address);

// 47h: makes `bytes` bytes of physical memory from `physical` (1 MB or more,
// e.g. a video card's linear frame buffer) reachable; *address receives the
// linear address to use. False for an address below 1 MB, a count of 0, or
// memory the extender cannot map.
bool MapPhysical(uint32_t physical, uint32_t bytes, uint32_t* address);

// 48h: releases a mapping made by MapPhysical (given its *address). An address
// that is not a mapping is ignored.
void ReleaseMapping(uint32_t address);

// 04h KeyboardWatch: `install` nonzero takes over IRQ 1 and keeps a 128-entry
// key-state table (entry n is 1 while the key of scan code n is down, entry 0
// holds the last make code; no key reaches the BIOS); zero gives IRQ 1 back.
// A second install changes nothing and keeps the table as it is. Returns the
// table's linear address either way. The extender removes the watch at exit.
uint32_t KeyboardWatch(int install);

// 20h WaitRetrace: returns when the next vertical retrace ends (waits while
// the CRT status bit 3 is 0, then while it is 1). Returns the extender's timer
// ticks since its previous call, which the program may ignore.
uint32_t WaitRetrace();

// Room of `bytes` bytes below 1 MB inside the program image, cleared, for
// buffers handed to real-mode calls as segment:offset. Returns its linear
// address, or 0 when there is no more room. Each call takes new room.
uint32_t LowBuffer(uint32_t bytes);

// --- The extender's variables ---

uint32_t VgaWindowAddress();   // linear address of the VGA window A (A0000h)
uint32_t ImageBase();          // linear address at which the program image starts
uint16_t FlatDataSelector();   // data selector of base 0 (reads real-mode memory)
uint16_t EnvironmentSelector();  // selector of the DOS environment block
// Linear address of the DOS environment block (NAME=VALUE strings, each
// zero-terminated, ended by an empty one); 0 when the program has none.
uint32_t EnvironmentAddress();

// --- DOS interrupt 21h ---

// 09h: prints the string up to (not including) its '$'.
void PrintString(const char* text);
// 0Ch with AL = 99h: empties the keyboard buffer and reads nothing.
void FlushKeyboard();
// 35h: the interrupt vector n.
FarPtr GetVector(uint8_t n);
// 25h: sets interrupt vector n (with interrupts off while it changes).
void SetVector(uint8_t n, FarPtr handler);
// 4Ch: ends the program with the exit code. Never returns; nothing of the
// calling routines runs on (the core keeps no destructors in its frames).
[[noreturn]] void Exit(int code);

}  // namespace pc

/*
 * Runs a 32-bit protected-mode program on top of DOS and the BIOS: it sets up the interrupt table,
 * hands out memory, loads files and answers the program's interrupts 21h, 61h and 62h. Work for
 * real mode goes through RealCall, which passes registers in the shared link block, while names
 * and file data travel through the transfer buffer. ExtenderMain must come first, since it sets
 * the gates, jump targets and memory bounds the rest relies on. Exit puts the timer, the IRQ
 * vectors and the text mode back before it leaves for real mode.
 */
#include "dos/extender.h"

#include <cstring>

#include "dos/key_watch.h"
#include "dos/port_io.h"
#include "pc/archive_format.h"

extern "C" {
void RealSwitch();
[[noreturn]] void RealExit();
// regs holds EAX, EBX, ECX, EDX, ESI and EDI in that order, and the results come back in the same
// slots.
void CallNear(uint32_t target, uint32_t* regs);
// The far jumps to the loader's 16-bit entries: offset, then selector.
struct __attribute__((packed)) FarJump {
  uint32_t offset;
  uint16_t selector;
};
extern FarJump g_toRealCall, g_toRealIrqReturn, g_toRealExit;
// Entries 0 to 31 are the CPU exceptions, 32 to 47 the IRQs, and 48 to 50 the services 21h, 61h
// and 62h.
extern uint32_t g_isrTable[32 + 16 + 3];
extern void (*__init_array_start[])();
extern void (*__init_array_end[])();
}

namespace dos {
namespace {

constexpr uint16_t kPitControl = 0x43, kPitCounter0 = 0x40;
constexpr uint32_t kInterruptFlag = 0x200, kCarry = 1;

// One 8-byte entry of the CPU's interrupt table, with the handler's address split into two halves.
struct __attribute__((packed)) Gate {
  uint16_t offsetLow, selector;
  uint8_t zero, type;
  uint16_t offsetHigh;
};
Gate gIdt[256];
// The operand of lidt: packed, so that the base follows the 16-bit limit without a gap.
struct __attribute__((packed)) {
  uint16_t limit;
  uint32_t base;
} gIdtr;

// Protected-mode handlers of the two IRQs the program may own, as set by DOS 25h.
FarAddress gVector[256];
void ReflectIrq0();
void ReflectIrq1();

KeyWatch gKeys;  // the key-state table and the changes held back for the frames
uint32_t gLastTicks = 0;
// Allocate hands out the memory between these two from the bottom up, and nothing is given back.
uint32_t gNextFree = 0, gMemoryEnd = 0;
uint32_t gLowUsed = 0;
// Set once the exit work has begun, so that ExitHook runs at most once.
bool gExiting = false;
char gProgramPath[128];
char gCommandTail[128];

uint32_t XferLinear() { return g_link->xferLinear; }
uint8_t* Xfer() { return LinearPtr(g_link->xferLinear); }

// Type 8Eh is an interrupt gate, which turns interrupts off on entry; 8Fh is a trap gate, which
// leaves them as they were.
void SetGate(uint8_t n, uint32_t handler, uint8_t type) {
  gIdt[n] = Gate{static_cast<uint16_t>(handler), kCodeSelector, 0, type, static_cast<uint16_t>(handler >> 16)};
}

uint32_t HandlerOffset(void (*fn)()) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(fn)); }
// Meaningful for vectors 8 and 9 alone; it compares the offset and ignores the selector.
bool IsDefault(uint8_t vector, FarAddress p) {
  return p.offset == HandlerOffset(vector == 8 ? ReflectIrq0 : ReflectIrq1);
}

// Runs the call the link block is to describe, with the caller's interrupt flag.
void RealCall(uint32_t target, uint16_t mode, RealRegs& r) {
  // Interrupts stay off while the link block is filled and read, because a reflected IRQ comes
  // through here too and would overwrite it.
  const uint32_t flags = SaveFlags();
  Cli();
  LinkBlock& l = *g_link;
  l.eax = r.eax, l.ebx = r.ebx, l.ecx = r.ecx, l.edx = r.edx, l.esi = r.esi, l.edi = r.edi, l.ebp = r.ebp;
  l.ds = r.ds, l.es = r.es;
  // Real-mode code starts with interrupts on only if the caller had them on. Bit 1 is always set
  // in the FLAGS register.
  l.flags = static_cast<uint16_t>((flags & kInterruptFlag) | 2);
  l.callMode = mode;
  l.target = target;
  RealSwitch();
  r.eax = l.eax, r.ebx = l.ebx, r.ecx = l.ecx, r.edx = l.edx, r.esi = l.esi, r.edi = l.edi, r.ebp = l.ebp;
  r.ds = l.ds, r.es = l.es;
  r.carry = (l.flags & kCarry) != 0;
  RestoreFlags(flags);
}

void ReflectIrq0() {
  RealRegs r;
  RealCallHandler(g_link->origVector[0], r);
}
void ReflectIrq1() {
  RealRegs r;
  RealCallHandler(g_link->origVector[1], r);
}

// Owns IRQ 1 and passes no key on: make codes set their entry (and entry 0),
// break codes clear theirs, each change kept for the frames to see.
void KeyboardIrq() {
  gKeys.Drain(inp);
  // End of interrupt for the first interrupt controller. The BIOS handler is not called, so it has
  // to be sent here, or no more keys would arrive.
  outp(0x20, 0x20);
}

uint16_t XferSeg() { return SegmentOf(XferLinear()); }
uint16_t XferOff() { return OffsetOf(XferLinear()); }

// Calls a DOS function that takes a name in DS:DX. Returns AX, the handle for open and create, or
// -1 if DOS reports an error or the name does not fit the transfer buffer.
int DosFileCall(uint16_t ax, const char* name, uint16_t cx = 0) {
  const size_t n = strlen(name);
  if (n + 1 > g_link->xferBytes) return -1;
  memcpy(Xfer(), name, n + 1);
  RealRegs r;
  r.eax = ax;
  r.ecx = cx;
  r.ds = XferSeg();
  r.edx = XferOff();
  RealInterrupt(0x21, r);
  return r.carry ? -1 : static_cast<int>(r.eax & 0xFFFF);
}

void Hex(char* out, uint32_t v, int digits) {
  for (int i = digits - 1; i >= 0; --i, v >>= 4) out[i] = "0123456789ABCDEF"[v & 15];
}

// The folder part of the program's path, with its separator.
size_t FolderLength(const char* path) {
  // For "C:\DEMO\RUN.EXE" this ends at 8, just behind the last backslash; a bare file name gives
  // 0.
  size_t end = 0;
  for (size_t i = 0; path[i]; ++i)
    if (path[i] == '\\' || path[i] == '/' || path[i] == ':') end = i + 1;
  return end;
}

// The top byte is widened first, since shifting it as an int could run into the sign bit.
uint32_t Get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24; }

// A read that ends early counts as a failure here, although ReadFile itself reports it as a
// smaller count.
bool ReadAt(int handle, uint32_t offset, void* dst, uint32_t bytes) {
  return SeekFile(handle, static_cast<int32_t>(offset), 0) == static_cast<int32_t>(offset) &&
         ReadFile(handle, dst, bytes) == static_cast<int32_t>(bytes);
}

// The file's place in the program's appended archive, or false.
bool FindInArchive(int handle, const char* name, uint32_t& offset, uint32_t& size) {
  using platform::kArchiveEntry;
  using platform::kArchiveName;
  const int32_t end = SeekFile(handle, 0, 2);
  if (end < static_cast<int32_t>(platform::kArchiveTrailer)) return false;
  uint8_t trailer[platform::kArchiveTrailer];
  if (!ReadAt(handle, static_cast<uint32_t>(end) - sizeof trailer, trailer, sizeof trailer)) return false;
  if (memcmp(trailer, platform::kArchiveMagic, sizeof platform::kArchiveMagic) != 0) return false;
  // The trailer holds the directory's offset at byte 8 and its size at byte 12, both
  // little-endian.
  const uint32_t dirOffset = Get32(trailer + 8), dirSize = Get32(trailer + 12);
  static uint8_t dir[kArchiveEntry * 64];
  // The directory must be whole entries, at most 64 of them, and end before the trailer. The sum
  // is made in 64 bits because offset FFFFFFF0h plus size 20h would wrap to 10h in 32.
  if (dirSize % kArchiveEntry || dirSize > sizeof dir ||
      uint64_t{dirOffset} + dirSize > static_cast<uint32_t>(end) - sizeof trailer)
    return false;
  if (!ReadAt(handle, dirOffset, dir, dirSize)) return false;
  // Works on the directory in place and has to come before the names are compared.
  platform::ScrambleDirectory(dir, dirSize);
  for (uint32_t at = 0; at < dirSize; at += kArchiveEntry) {
    const uint8_t* e = dir + at;
    // The compare stops at the field's width, so a name that fills it needs no terminating zero.
    if (strncmp(reinterpret_cast<const char*>(e), name, kArchiveName) != 0) continue;
    offset = Get32(e + kArchiveName);
    size = Get32(e + kArchiveName + 4);
    // The first entry with the name decides; its data must end at or before the directory.
    return uint64_t{offset} + size <= dirOffset;
  }
  return false;
}

bool LoadRange(int handle, uint32_t offset, uint32_t size, uint32_t& linear) {
  if (!Allocate(size, linear)) return false;
  return ReadAt(handle, offset, LinearPtr(linear), size);
}

void RestoreMachine() {
  Cli();
  // The program's handlers are unhooked first, with interrupts off, so that none of them runs
  // while the timer is being set back.
  g_link->hooked[0] = g_link->hooked[1] = 0;
  gVector[8] = FarAddress{kCodeSelector, HandlerOffset(ReflectIrq0)};
  gVector[9] = FarAddress{kCodeSelector, HandlerOffset(ReflectIrq1)};
  // The BIOS's own timer rate: mode 3, count 65536.
  outp(kPitControl, 0x36);
  // The timer takes the count as low byte, then high byte, and reads 0 as 65536, which gives the
  // usual 18.2 ticks a second.
  outp(kPitCounter0, 0);
  outp(kPitCounter0, 0);
  Sti();
  // Text mode 3, unless it is set already (a failure line printed there stays).
  RealRegs r;
  r.eax = 0x0F00;
  RealInterrupt(0x10, r);
  RealRegs v;
  v.eax = 0x4F03;
  RealInterrupt(0x10, v);
  // A BIOS without VESA support does not answer 004Fh, and BX is then ignored. The mask drops the
  // two flag bits above the mode number; numbers up to 13h are the standard VGA modes.
  const bool vesaGraphics = (v.eax & 0xFFFF) == 0x004F && (v.ebx & 0x3FFF) > 0x13;
  if ((r.eax & 0x7F) != 3 || vesaGraphics) {
    r = RealRegs{};
    r.eax = 0x0003;
    RealInterrupt(0x10, r);
  }
}

}  // namespace

// ------------------------------------------------------------ real mode

void RealInterrupt(uint8_t n, RealRegs& r) {
  // The real-mode vector table starts at address 0 with four bytes a vector, so interrupt 21h is
  // read from 84h.
  const uint32_t vector = *reinterpret_cast<const uint32_t*>(LinearPtr(uint32_t{n} * 4));
  RealCall(vector, 0, r);
}
void RealCallHandler(uint32_t segOff, RealRegs& r) { RealCall(segOff, 0, r); }
// Mode 1 marks a far procedure, which returns with RETF, where an interrupt handler returns with
// IRET.
void RealFarCall(uint32_t segOff, RealRegs& r) { RealCall(segOff, 1, r); }

void CallInPlace(uint32_t linear, RealRegs& r) {
  uint32_t regs[6] = {r.eax, r.ebx, r.ecx, r.edx, r.esi, r.edi};
  // The program's addresses count from the image base, so the linear address is turned into an
  // offset first. The code called runs in protected mode; no switch is made.
  CallNear(linear - ImageBase(), regs);
  r.eax = regs[0], r.ebx = regs[1], r.ecx = regs[2], r.edx = regs[3], r.esi = regs[4], r.edi = regs[5];
}

// ------------------------------------------------------------ memory

bool Allocate(uint32_t bytes, uint32_t& linear) {
  // Rounds up to 16 bytes, so 100005h becomes 100010h. The first test catches a wrap in the
  // rounding, and comparing with the space left keeps a huge size from overflowing a sum. A
  // refused request leaves gNextFree as it was.
  const uint32_t start = (gNextFree + 15) & ~15u;
  if (start < gNextFree || start > gMemoryEnd || bytes > gMemoryEnd - start) return false;
  linear = start;
  gNextFree = start + bytes;
  return true;
}

// Hands out memory from the loader's low block, cleared to zero, and returns 0 when it does not
// fit. The rounding applies to the offset within the block.
uint32_t LowBuffer(uint32_t bytes) {
  const uint32_t start = (gLowUsed + 15) & ~15u;
  if (start > g_link->lowBytes || bytes > g_link->lowBytes - start) return 0;
  gLowUsed = start + bytes;
  memset(LinearPtr(g_link->lowLinear + start), 0, bytes);
  return g_link->lowLinear + start;
}

// Without paging the program reaches physical memory at its own address.
bool MapPhysical(uint32_t physical, uint32_t bytes, uint32_t& linear) {
  // Addresses below 1 MB and empty ranges are refused.
  if (physical < 0x100000 || bytes == 0) return false;
  linear = physical;
  return true;
}
void ReleaseMapping(uint32_t) {}

// ------------------------------------------------------------ files

const char* ProgramPath() { return gProgramPath; }
const char* CommandTail() { return gCommandTail; }

int OpenFile(const char* name) { return DosFileCall(0x3D00, name); }
int CreateFile(const char* name) { return DosFileCall(0x3C00, name, 0); }
bool DeleteFile(const char* name) { return DosFileCall(0x4100, name) >= 0; }

bool RenameFile(const char* from, const char* to) {
  // Both names, with their zeros, lie back to back in the transfer buffer: DOS wants the old one
  // at DS:DX and the new one at ES:DI.
  const size_t a = strlen(from) + 1, b = strlen(to) + 1;
  if (a + b > g_link->xferBytes) return false;
  memcpy(Xfer(), from, a);
  memcpy(Xfer() + a, to, b);
  RealRegs r;
  r.eax = 0x5600;
  r.ds = r.es = XferSeg();
  r.edx = XferOff();
  r.edi = XferOff() + a;
  RealInterrupt(0x21, r);
  return !r.carry;
}

namespace {
// DOS 3Fh (read) or 40h (write) through the transfer buffer, a piece at a
// time; the count moved, or -1 on failure (a write short of its piece, a full
// disk, fails; a read short of it is the end of the file).
int32_t Transfer(uint8_t function, int handle, uint8_t* data, uint32_t bytes) {
  const bool write = function == 0x40;
  uint32_t done = 0;
  while (done < bytes) {
    // With a buffer of 16384 bytes, a request for 40000 goes as 16384, 16384 and 7232.
    const uint32_t chunk = bytes - done < g_link->xferBytes ? bytes - done : g_link->xferBytes;
    if (write) memcpy(Xfer(), data + done, chunk);
    RealRegs r;
    r.eax = uint32_t{function} << 8;
    r.ebx = static_cast<uint32_t>(handle);
    r.ecx = chunk;
    r.ds = XferSeg();
    r.edx = XferOff();
    RealInterrupt(0x21, r);
    // DOS returns its count in AX, so the upper half of EAX is masked off.
    const uint32_t moved = r.eax & 0xFFFF;
    if (r.carry || (write && moved != chunk)) return -1;
    if (!write) memcpy(data + done, Xfer(), moved);
    done += moved;
    if (moved < chunk) break;
  }
  return static_cast<int32_t>(done);
}
}  // namespace

int32_t ReadFile(int handle, void* dst, uint32_t bytes) {
  return Transfer(0x3F, handle, static_cast<uint8_t*>(dst), bytes);
}
int32_t WriteFile(int handle, const void* src, uint32_t bytes) {
  // Function 40h only reads through the pointer, so dropping const leaves the caller's data
  // unchanged.
  return Transfer(0x40, handle, static_cast<uint8_t*>(const_cast<void*>(src)), bytes);
}

// DOS takes the offset in CX:DX and returns the new position in DX:AX: offset 12345h goes as CX =
// 1, DX = 2345h. Returns -1 on failure.
int32_t SeekFile(int handle, int32_t offset, int whence) {
  RealRegs r;
  r.eax = 0x4200u | static_cast<uint32_t>(whence);
  r.ebx = static_cast<uint32_t>(handle);
  r.ecx = static_cast<uint32_t>(offset) >> 16;
  r.edx = static_cast<uint32_t>(offset) & 0xFFFF;
  RealInterrupt(0x21, r);
  if (r.carry) return -1;
  return static_cast<int32_t>(((r.edx & 0xFFFF) << 16) | (r.eax & 0xFFFF));
}

void CloseFile(int handle) {
  RealRegs r;
  r.eax = 0x3E00;
  r.ebx = static_cast<uint32_t>(handle);
  RealInterrupt(0x21, r);
}

// The appended archive first, then the program's own folder.
bool LoadFile(const char* name, uint32_t& linear, uint32_t& size) {
  // False means that the file was found but could not be allocated or read; there is no second try
  // in the folder when the archive copy fails. A file found in neither place ends the program with
  // a message.
  const int self = OpenFile(gProgramPath);
  if (self >= 0) {
    uint32_t offset;
    if (FindInArchive(self, name, offset, size)) {
      const bool ok = LoadRange(self, offset, size, linear);
      CloseFile(self);
      return ok;
    }
    CloseFile(self);
  }
  char path[sizeof gProgramPath + 16];
  const size_t folder = FolderLength(gProgramPath);
  const size_t n = strlen(name);
  // path has 16 bytes beyond the longest program path, so a name of up to 15 characters fits with
  // its zero.
  if (n < 16) {
    memcpy(path, gProgramPath, folder);
    memcpy(path + folder, name, n + 1);
    const int h = OpenFile(path);
    if (h >= 0) {
      const int32_t end = SeekFile(h, 0, 2);
      bool ok = end >= 0;
      if (ok) {
        size = static_cast<uint32_t>(end);
        ok = LoadRange(h, 0, size, linear);
      }
      CloseFile(h);
      return ok;
    }
  }
  char line[64] = "    \xFE File Not Found : ";
  const size_t at = strlen(line);
  const size_t shown = n < sizeof line - at - 3 ? n : sizeof line - at - 3;
  memcpy(line + at, name, shown);
  memcpy(line + at + shown, "\r\n$", 4);
  PrintString(line);
  Exit(1);
}

// ------------------------------------------------------------ keyboard, retrace

uint32_t KeyboardWatch(bool install) {
  const uint32_t flags = SaveFlags();
  Cli();
  // Installing twice must not reset the key table, so the present owner is checked first. The
  // vector and its hooked flag change together with interrupts off. The table's address is
  // returned in either case.
  const bool installed = gVector[9].offset == HandlerOffset(KeyboardIrq);
  if (install && !installed) {
    gKeys.Reset();
    gVector[9] = FarAddress{kCodeSelector, HandlerOffset(KeyboardIrq)};
    g_link->hooked[1] = 1;
  } else if (!install && installed) {
    gVector[9] = FarAddress{kCodeSelector, HandlerOffset(ReflectIrq1)};
    g_link->hooked[1] = 0;
  }
  RestoreFlags(flags);
  return LinearOf(gKeys.Table());
}

void FrameShown() {
  // KeyboardIrq changes the same object, so it is kept out during the update.
  const uint32_t flags = SaveFlags();
  Cli();
  gKeys.FrameShown();
  RestoreFlags(flags);
}

uint32_t WaitRetrace() {
  // The BIOS keeps the display controller's port at 463h; six above it is the status port, 3D4h +
  // 6 = 3DAh on a colour display. Bit 3 is set during the vertical retrace.
  const uint16_t status = static_cast<uint16_t>(*reinterpret_cast<const uint16_t*>(LinearPtr(0x463)) + 6);
  // Waits for a retrace to begin and then to end. A call made in mid-retrace passes the first loop
  // at once and returns at the end of that retrace.
  while (!(inp(status) & 8)) {
  }
  while (inp(status) & 8) {
  }
  if (RetraceHook) RetraceHook();
  // The BIOS tick count at 46Ch; volatile because the timer interrupt changes it. The result is
  // the ticks since the previous call, and the first call counts from 0.
  const uint32_t ticks = *reinterpret_cast<const volatile uint32_t*>(LinearPtr(0x46C));
  const uint32_t since = ticks - gLastTicks;
  gLastTicks = ticks;
  return since;
}

// ------------------------------------------------------------ DOS

void PrintString(const char* text) {
  // DOS prints up to the '$'. A text without one, or longer than the transfer buffer, is not
  // printed at all.
  const char* end = strchr(text, '$');
  const uint32_t n = end ? static_cast<uint32_t>(end - text) + 1 : 0;
  if (n == 0 || n > g_link->xferBytes) return;
  memcpy(Xfer(), text, n);
  RealRegs r;
  r.eax = 0x0900;
  r.ds = XferSeg();
  r.edx = XferOff();
  RealInterrupt(0x21, r);
}

void FlushKeyboard() {
  RealRegs r;
  // Function 0Ch empties the keyboard buffer and then runs the input function named in AL; 99h is
  // none, so it returns without waiting for a key.
  r.eax = 0x0C99;
  RealInterrupt(0x21, r);
}

FarAddress GetVector(uint8_t n) { return gVector[n]; }

void SetVector(uint8_t n, FarAddress handler) {
  const uint32_t flags = SaveFlags();
  Cli();
  // Each vector is kept for GetVector to read back, but only 8 and 9 are dispatched from this
  // table; the CPU's own table is not touched.
  gVector[n] = handler;
  if (n == 8 || n == 9) {
    // The real-mode entry passes the IRQ on unless a handler of ours owns it.
    g_link->hooked[n - 8] = !IsDefault(n, handler);
  }
  RestoreFlags(flags);
}

void Exit(int code) {
  if (!gExiting) {
    // Set before the hook runs, so that a hook that calls Exit itself goes straight on to the
    // shut-down.
    gExiting = true;
    if (ExitHook) code = ExitHook(code);
  }
  RestoreMachine();
  // RestoreMachine leaves interrupts on, and they must be off again for the last switch.
  Cli();
  g_link->exitCode = static_cast<uint32_t>(code);
  RealExit();
}

}  // namespace dos

// ------------------------------------------------------------ entries from pm.asm

using namespace dos;

extern "C" void IrqDispatch(uint32_t irq) {
  if (irq < 2) {
    // Called as a plain function through the offset alone, so a handler set by the program must
    // return normally and not with IRET.
    reinterpret_cast<void (*)()>(gVector[8 + irq].offset)();
    return;
  }
  // Every other IRQ goes to its real-mode handler.
  RealRegs r;
  // The BIOS numbering of the IRQs: IRQ 3 goes to vector 0Bh, IRQ 12 to 74h.
  const uint8_t vector = static_cast<uint8_t>(irq < 8 ? 8 + irq : 0x70 + irq - 8);
  RealInterrupt(vector, r);
}

extern "C" [[noreturn]] void CpuException(uint32_t vector, uint32_t eip) {
  char line[] = "    \xFE CPU exception 00h at EIP 00000000 !\r\n$";
  // The offsets 20 and 31 point at the zeros in the line above; they have to move with its text.
  Hex(line + 20, vector, 2);
  Hex(line + 31, eip, 8);
  static bool inException = false;
  // An exception raised while the first is being reported skips everything else and leaves at
  // once.
  if (inException) {
    g_link->exitCode = 3;
    RealExit();
  }
  inException = true;
  // The text mode comes back before the line is printed; the second restore inside Exit finds mode
  // 3 set and does not clear the line.
  RestoreMachine();
  PrintString(line);
  gExiting = true;  // no more of the program runs, its exit work included
  Exit(3);
}

// Answers the few DOS functions the program may call directly. The flags are changed in the saved
// frame, so the caller sees carry set for a function not listed here.
extern "C" void Service21(ServiceFrame* f) {
  const uint8_t ah = static_cast<uint8_t>(f->eax >> 8), al = static_cast<uint8_t>(f->eax);
  f->eflags &= ~kCarry;
  switch (ah) {
    case 0x09:
      PrintString(reinterpret_cast<const char*>(f->edx));
      break;
    case 0x0C:
      FlushKeyboard();
      break;
    case 0x25:
      SetVector(al, FarAddress{static_cast<uint16_t>(f->ds), f->edx});
      break;
    case 0x35: {
      const FarAddress v = GetVector(al);
      f->es = v.selector;
      f->ebx = v.offset;
      break;
    }
    case 0x4C:
      Exit(al);
    default:
      f->eflags |= kCarry;
  }
}

// AH picks the service. Results go into the saved EAX, and for a loaded file its size into ECX; on
// failure both stay as they were and carry is set.
extern "C" void Service61(ServiceFrame* f) {
  const uint8_t ah = static_cast<uint8_t>(f->eax >> 8);
  bool ok = true;
  uint32_t a = 0, n = 0;
  switch (ah) {
    case 0x10:
      ok = LoadFile(reinterpret_cast<const char*>(f->edx), a, n);
      if (ok) f->eax = a, f->ecx = n;
      break;
    case 0x40:
      ok = Allocate(f->ecx, a);
      if (ok) f->eax = a;
      break;
    case 0x47:
      ok = MapPhysical(f->ebx, f->ecx, a);
      if (ok) f->eax = a;
      break;
    case 0x48:
      ReleaseMapping(f->eax);
      break;
    case 0x04:
      f->eax = KeyboardWatch((f->eax & 0xFF) != 0);
      break;
    case 0x20:
      f->eax = WaitRetrace();
      break;
    default:
      ok = false;
  }
  f->eflags = ok ? f->eflags & ~kCarry : f->eflags | kCarry;
}

extern "C" void Service62(ServiceFrame* f) {
  RealRegs r;
  r.eax = f->eax, r.ebx = f->ebx, r.ecx = f->ecx, r.edx = f->edx, r.esi = f->esi, r.edi = f->edi, r.ebp = f->ebp;
  // The program's own ES is a protected-mode selector, so the real-mode segment is passed in
  // RealEs and the returned one is left there.
  r.es = RealEs;
  // The interrupt's number is the word on top of the caller's stack.
  RealInterrupt(static_cast<uint8_t>(f->callerStack[0]), r);
  f->eax = r.eax, f->ebx = r.ebx, f->ecx = r.ecx, f->edx = r.edx, f->esi = r.esi, f->edi = r.edi, f->ebp = r.ebp;
  RealEs = r.es;
  f->eflags = r.carry ? f->eflags | kCarry : f->eflags & ~kCarry;
}

extern "C" [[noreturn]] void ExtenderMain(LinkBlock*) {
  LinkBlock& l = *g_link;
  for (int v = 0; v < 32; ++v) SetGate(static_cast<uint8_t>(v), g_isrTable[v], 0x8E);
  for (int i = 0; i < 8; ++i) {
    SetGate(static_cast<uint8_t>(kMasterBase + i), g_isrTable[32 + i], 0x8E);
    SetGate(static_cast<uint8_t>(kSlaveBase + i), g_isrTable[40 + i], 0x8E);
  }
  // Services keep the caller's interrupt flag (trap gates): the timer runs on
  // while a service waits.
  SetGate(0x21, g_isrTable[48], 0x8F);
  SetGate(0x61, g_isrTable[49], 0x8F);
  SetGate(0x62, g_isrTable[50], 0x8F);
  gIdtr.limit = sizeof gIdt - 1;
  gIdtr.base = LinearOf(gIdt);
  __asm__ volatile("lidt %0" ::"m"(gIdtr));
  // Leaves the six bytes of the table register in the link block for the real-mode side.
  memcpy(l.pmIdtr, &gIdtr, 6);
  g_toRealCall = FarJump{l.realCallEntry, kCode16Selector};
  g_toRealIrqReturn = FarJump{l.realIrqReturn, kCode16Selector};
  g_toRealExit = FarJump{l.realExit, kCode16Selector};
  gVector[8] = FarAddress{kCodeSelector, HandlerOffset(ReflectIrq0)};
  gVector[9] = FarAddress{kCodeSelector, HandlerOffset(ReflectIrq1)};
  // Free memory begins right behind the program's image and ends with the extended memory block
  // that holds it.
  gNextFree = l.imageBase + l.imageBytes;
  gMemoryEnd = l.imageBase + l.xmsBytes;

  // The program's path follows the environment's strings and a count word.
  const char* env = reinterpret_cast<const char*>(LinearPtr(EnvironmentLinear()));
  size_t at = 0;
  while (at < 32768 && env[at]) at += strlen(env + at) + 1;
  // With "A=1" and "B=2" as the environment, at stops at 8 on the empty string; the count word is
  // at 9 and the path at 11, which is at + 3.
  if (at < 32768 - 3 && env[at + 1] == 1) {
    strncpy(gProgramPath, env + at + 3, sizeof gProgramPath - 1);
  }
  const uint8_t* psp = LinearPtr(uint32_t{l.pspSeg} << 4);
  // The length byte is capped at 127, which leaves room for the zero in gCommandTail.
  const uint8_t tail = psp[0x80] < 127 ? psp[0x80] : 127;
  memcpy(gCommandTail, psp + 0x81, tail);
  gCommandTail[tail] = 0;

  // Interrupts come on only now that the table, the vectors and the jump targets are in place.
  Sti();
  // The constructors of global objects run before HorizonMain and may already allocate memory.
  for (void (**c)() = __init_array_start; c != __init_array_end; ++c) (*c)();
  Exit(HorizonMain());
}

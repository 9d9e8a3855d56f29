// A small program on the extender alone, run in DOSBox by extender_test.sh:
// it exercises the services through their interrupts and writes what it
// found to PROBE.TXT, one "name value" line each.
//   (no argument)  the checks
//   /FAULT         a division by zero: the extender's exception line, code 3
//   /MISSING       a file that is nowhere: the File Not Found line, code 1
#include <cstring>

#include "dos/extender.h"
#include "dos/port_io.h"

namespace {

uint32_t gTimerIrqs = 0;
uint32_t gChain = 0;
dos::FarAddress gOldTimer;
constexpr uint32_t kRate = 8;  // timer interrupts per BIOS tick

void Timer() {
  __atomic_fetch_add(&gTimerIrqs, 1, __ATOMIC_RELAXED);
  if (++gChain == kRate) {
    gChain = 0;
    reinterpret_cast<void (*)()>(gOldTimer.offset)();
  }
  dos::outp(0x20, 0x20);
}

char gOut[2048];
size_t gLen = 0;
void Put(const char* s) {
  const size_t n = strlen(s);
  memcpy(gOut + gLen, s, n);
  gLen += n;
}
void PutNumber(const char* name, uint32_t v) {
  char digits[12];
  int i = 11;
  digits[i] = 0;
  do digits[--i] = static_cast<char>('0' + v % 10); while (v /= 10);
  Put(name);
  Put(" ");
  Put(digits + i);
  Put("\r\n");
}

uint32_t Int61(uint32_t eax, uint32_t ebx, uint32_t ecx, uint32_t edx, bool& carry) {
  __asm__ volatile("int $0x61" : "+a"(eax), "=@ccc"(carry), "+b"(ebx), "+c"(ecx), "+d"(edx)::"memory");
  return eax;
}

uint32_t Load(const char* name, uint32_t& size) {
  uint32_t eax = 0x1000, ecx = 0;
  __asm__ volatile("int $0x61" : "+a"(eax), "=c"(ecx) : "d"(name) : "memory", "cc");
  size = ecx;
  return eax;
}

uint32_t BiosTicks() { return *reinterpret_cast<volatile uint32_t*>(dos::LinearPtr(0x46C)); }

}  // namespace

int HorizonMain() {
  const char* tail = dos::CommandTail();
  if (strstr(tail, "/FAULT")) {  // a division by zero
    uint32_t a = 1, d = 0;
    __asm__ volatile("divl %2" : "+a"(a), "+d"(d) : "r"(0u));
  }
  if (strstr(tail, "/MISSING")) {
    uint32_t a, n;
    dos::LoadFile("NOWHERE.DAT", a, n);
  }

  static const char hello[] = "probe running\r\n$";
  __asm__ volatile("int $0x21" ::"a"(0x0900), "d"(hello) : "memory");

  // int 62h: the video mode through the real-mode BIOS.
  uint32_t eax = 0x0F00;
  uint32_t ebx = 0, ecx0 = 0, edx = 0;
  __asm__ volatile("pushl $0x10; int $0x62" : "+a"(eax), "+b"(ebx), "+c"(ecx0), "+d"(edx)::"esi", "edi", "memory", "cc");
  PutNumber("videomode", eax & 0x7F);

  // int 61h: memory, files from the archive and from the program's folder.
  bool cf;
  const uint32_t block = Int61(0x4000, 0, 1u << 20, 0, cf);
  PutNumber("alloc_ok", !cf && block >= 0x100000);
  Int61(0x4000, 0, 0xF0000000u, 0, cf);
  PutNumber("alloc_huge_fails", cf);
  uint32_t size = 0;
  const uint32_t inside = Load("INSIDE.DAT", size);
  PutNumber("archive_size", size);
  PutNumber("archive_byte", *dos::LinearPtr(inside + 5));
  const uint32_t beside = Load("BESIDE.DAT", size);
  PutNumber("folder_size", size);
  PutNumber("folder_byte", *dos::LinearPtr(beside));

  // The timer at 8 times the BIOS rate, chained to the BIOS: its interrupts
  // keep coming while the program sits in DOS and BIOS calls.
  dos::FarAddress old;
  uint16_t sel;
  uint32_t off;
  __asm__ volatile("int $0x21; movw %%es, %0" : "=r"(sel), "=b"(off) : "a"(0x3508) : "memory");
  gOldTimer = dos::FarAddress{sel, off};
  __asm__ volatile("push %%ds; movw %w2, %%ds; int $0x21; pop %%ds" ::"a"(0x2508), "d"(&Timer), "r"(8)
                   : "memory");
  dos::Cli();
  dos::outp(0x43, 0x34);
  dos::outp(0x40, 0);
  dos::outp(0x40, 65536 / kRate >> 8);
  gTimerIrqs = 0;
  gChain = 0;
  const uint32_t t0 = BiosTicks();
  dos::Sti();
  uint32_t calls = 0;
  while (BiosTicks() - t0 < 18) {  // about a second, mostly in real mode
    dos::RealRegs r;
    r.eax = 0x2C00;
    dos::RealInterrupt(0x21, r);
    r = dos::RealRegs{};
    r.eax = 0x0F00;
    dos::RealInterrupt(0x10, r);
    ++calls;
  }
  dos::Cli();
  const uint32_t irqs = __atomic_load_n(&gTimerIrqs, __ATOMIC_RELAXED), ticks = BiosTicks() - t0;
  dos::outp(0x43, 0x36);
  dos::outp(0x40, 0);
  dos::outp(0x40, 0);
  dos::SetVector(8, gOldTimer);
  dos::Sti();
  PutNumber("timer_irqs", irqs);
  PutNumber("bios_ticks", ticks);
  PutNumber("real_calls", calls);

  // The keyboard watch: installed once, its table, removed.
  const uint32_t table = Int61(0x0401, 0, 0, 0, cf);
  const uint32_t again = Int61(0x0401, 0, 0, 0, cf);
  PutNumber("watch_same_table", table == again);
  Int61(0x0400, 0, 0, 0, cf);
  Int61(0x2000, 0, 0, 0, cf);
  PutNumber("retrace_ok", !cf);

  const int h = dos::CreateFile("PROBE.TXT");
  dos::WriteFile(h, gOut, static_cast<uint32_t>(gLen));
  dos::CloseFile(h);
  return 0;
}

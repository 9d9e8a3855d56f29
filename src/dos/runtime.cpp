// The little of the C++ runtime the program needs without a C++ library: the
// heap behind the module check's message strings, the library's error exits,
// and 64-bit division.
#include <cstddef>
#include <new>
#include <string>

#include "dos/extender.h"

// The strings' own code, made here (the library that normally holds it is
// not linked).
template class std::__cxx11::basic_string<char>;

namespace {

// A pool that is handed out from the front and starts over whenever nothing
// in it is alive any more: the strings are short-lived.
alignas(16) unsigned char gPool[1 << 20];
size_t gUsed = 0, gLive = 0;

[[noreturn]] void Fail(const char* what) {
  dos::PrintString("    \xFE Internal error: ");
  char line[80];
  size_t n = 0;
  for (; what[n] && what[n] != '$' && n < sizeof line - 4; ++n) line[n] = what[n];
  line[n++] = '\r', line[n++] = '\n', line[n++] = '$';
  dos::PrintString(line);
  dos::Exit(3);
}

}  // namespace

void* operator new(size_t bytes) {
  const size_t start = (gUsed + 15) & ~size_t{15};
  if (bytes > sizeof gPool - start) Fail("out of string memory");
  gUsed = start + bytes;
  ++gLive;
  return gPool + start;
}
void operator delete(void* p) noexcept {
  if (p && --gLive == 0) gUsed = 0;
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }

namespace std {
void __throw_length_error(const char* what) { Fail(what); }
void __throw_logic_error(const char* what) { Fail(what); }
void __throw_out_of_range_fmt(const char* what, ...) { Fail(what); }
void __throw_bad_alloc() { Fail("bad_alloc"); }
void __throw_bad_array_new_length() { Fail("bad_array_new_length"); }
}  // namespace std

// 64-bit division (the compiler's helpers; the prebuilt ones carry
// instructions an i486 does not have). Quotient and remainder by long
// division on 32-bit halves.
namespace {
uint64_t DivMod(uint64_t n, uint64_t d, uint64_t* remainder) {
  const uint32_t dh = static_cast<uint32_t>(d >> 32), dl = static_cast<uint32_t>(d);
  if (dh == 0) {
    // Two steps of the CPU's 64-by-32 division; a zero divisor traps there.
    uint32_t nh = static_cast<uint32_t>(n >> 32), nl = static_cast<uint32_t>(n);
    uint32_t qh = 0, r = 0;
    if (nh >= dl) __asm__("divl %2" : "=a"(qh), "=d"(r) : "rm"(dl), "a"(nh), "d"(0u));
    else r = nh;
    uint32_t ql;
    __asm__("divl %2" : "=a"(ql), "=d"(r) : "rm"(dl), "a"(nl), "d"(r));
    if (remainder) *remainder = r;
    return uint64_t{qh} << 32 | ql;
  }
  uint64_t q = 0, r = 0;
  for (int bit = 63; bit >= 0; --bit) {
    r = r << 1 | ((n >> bit) & 1);
    if (r >= d) {
      r -= d;
      q |= uint64_t{1} << bit;
    }
  }
  if (remainder) *remainder = r;
  return q;
}
}  // namespace

extern "C" uint64_t __udivdi3(uint64_t n, uint64_t d) { return DivMod(n, d, nullptr); }
extern "C" uint64_t __umoddi3(uint64_t n, uint64_t d) {
  uint64_t r;
  DivMod(n, d, &r);
  return r;
}
extern "C" int64_t __divdi3(int64_t n, int64_t d) {
  const uint64_t q = DivMod(n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n),
                            d < 0 ? 0 - static_cast<uint64_t>(d) : static_cast<uint64_t>(d), nullptr);
  return static_cast<int64_t>((n < 0) != (d < 0) ? 0 - q : q);
}
extern "C" int64_t __moddi3(int64_t n, int64_t d) {
  uint64_t r;
  DivMod(n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n),
         d < 0 ? 0 - static_cast<uint64_t>(d) : static_cast<uint64_t>(d), &r);
  return static_cast<int64_t>(n < 0 ? 0 - r : r);
}

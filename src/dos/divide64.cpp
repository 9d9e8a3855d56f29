// The compiler's 64-bit division helpers: the prebuilt ones carry
// instructions an i486 does not have.
#include <cstdint>

// Quotient and remainder by long division on 32-bit halves.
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
extern "C" uint64_t __udivmoddi4(uint64_t n, uint64_t d, uint64_t* remainder) { return DivMod(n, d, remainder); }

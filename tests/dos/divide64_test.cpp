// HORIZON.EXE's 64-bit division helpers against the compiler's own, on the
// host in 32-bit code: scripts/test-dos builds this with the helpers renamed
// (Dos__udivdi3 and so on), so that plain / and % still use libgcc's.
#include <cstdint>
#include <cstdio>
#include <random>

extern "C" uint64_t Dos__udivdi3(uint64_t, uint64_t);
extern "C" uint64_t Dos__umoddi3(uint64_t, uint64_t);
extern "C" int64_t Dos__divdi3(int64_t, int64_t);
extern "C" int64_t Dos__moddi3(int64_t, int64_t);
extern "C" uint64_t Dos__udivmoddi4(uint64_t, uint64_t, uint64_t*);

int main() {
  // The edges of both halves and of the two ways through (divisor below or
  // above 2^32), then random pairs of every size.
  const uint64_t edges[] = {0, 1, 2, 3, 7, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x100000000,
                            0x100000001, 0x123456789ABCDEF0, 0x7FFFFFFFFFFFFFFF, 0x8000000000000000,
                            0xFFFFFFFF00000000, 0xFFFFFFFFFFFFFFFE, 0xFFFFFFFFFFFFFFFF};
  std::mt19937_64 random(1);
  int failures = 0, cases = 0;
  auto check = [&](uint64_t n, uint64_t d) {
    if (d == 0) return;
    ++cases;
    uint64_t r = 0;
    const uint64_t q = Dos__udivmoddi4(n, d, &r);
    bool ok = q == n / d && r == n % d && Dos__udivdi3(n, d) == n / d && Dos__umoddi3(n, d) == n % d;
    const int64_t sn = static_cast<int64_t>(n), sd = static_cast<int64_t>(d);
    if (!(sn == INT64_MIN && sd == -1)) ok = ok && Dos__divdi3(sn, sd) == sn / sd && Dos__moddi3(sn, sd) == sn % sd;
    if (!ok && ++failures <= 10)
      std::printf("wrong for %llu / %llu\n", static_cast<unsigned long long>(n), static_cast<unsigned long long>(d));
  };
  for (uint64_t n : edges)
    for (uint64_t d : edges) check(n, d);
  for (int i = 0; i < 200000; ++i) {
    const uint64_t n = random() >> (random() % 64), d = random() >> (random() % 64);
    check(n, d);
  }
  std::printf("divide64: %d of %d cases wrong\n", failures, cases);
  return failures != 0;
}

#include "framework/crc32.h"

#include <cstring>

namespace framework {
namespace {

// kSliced.entry[0] is the byte-wise table; entry[t][i] is the CRC of byte i
// followed by t zero bytes, so that eight reads fold eight bytes.
struct Tables {
  uint32_t entry[8][256];
};
constexpr Tables MakeTables() {
  Tables t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t.entry[0][i] = c;
  }
  for (uint32_t i = 0; i < 256; ++i)
    for (int s = 1; s < 8; ++s) t.entry[s][i] = (t.entry[s - 1][i] >> 8) ^ t.entry[0][t.entry[s - 1][i] & 0xFF];
  return t;
}
constexpr Tables kSliced = MakeTables();
constexpr const uint32_t (&kBytewise)[256] = kSliced.entry[0];

// The wide tables: gWide[t][i] folds the 16-bit value i followed by 2t zero
// bytes, so that four reads fold eight bytes.
uint32_t (*gWide)[65536] = nullptr;

uint32_t Bytes(uint32_t c, const uint8_t* p, size_t bytes) {
  for (; bytes; --bytes) c = kBytewise[(c ^ *p++) & 0xFF] ^ (c >> 8);
  return c;
}

// The running CRC c after the eight bytes at p.
inline uint32_t Fold8(uint32_t c, const uint8_t* p) {
  // The first four bytes meet the running CRC; the last four go to their
  // tables as they lie (byte loads, no shifts: fewer i486 instructions).
  const auto& t = kSliced.entry;
  uint32_t lo;
  std::memcpy(&lo, p, 4);
  lo ^= c;
  return t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^ t[3][p[4]] ^
         t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
}

// The product of a and b as polynomials over GF(2) modulo the CRC's, both in
// the register's reflected order (bit 31 the constant term).
uint32_t MultiplyModP(uint32_t a, uint32_t b) {
  uint32_t product = 0;
  for (uint32_t m = 1u << 31; m; m >>= 1) {
    if (a & m) product ^= b;
    b = (b & 1) ? 0xEDB88320u ^ (b >> 1) : b >> 1;
  }
  return product;
}

// x^(8 bytes) modulo the CRC's polynomial: multiplying a CRC by it carries
// the CRC over that many bytes more, as if they were zeros.
uint32_t OverZeroBytes(size_t bytes) {
  uint32_t power = 1u << 31, square = 1u << 23;  // x^0; x^8
  for (; bytes; bytes >>= 1, square = MultiplyModP(square, square))
    if (bytes & 1) power = MultiplyModP(power, square);
  return power;
}

}  // namespace

uint32_t Crc32(const void* data, size_t bytes) { return Crc32(data, bytes, 0); }

uint32_t Crc32(const void* data, size_t bytes, uint32_t crc) {
  return ~Bytes(~crc, static_cast<const uint8_t*>(data), bytes);
}

namespace {
// The running CRC c after the bytes at p, eight at a time from the small tables.
uint32_t Sliced(uint32_t c, const uint8_t* p, size_t bytes) {
  for (; bytes >= 8; bytes -= 8, p += 8) c = Fold8(c, p);
  return Bytes(c, p, bytes);
}
}  // namespace

uint32_t Crc32Sliced(const void* data, size_t bytes) {
  return ~Sliced(0xFFFFFFFFu, static_cast<const uint8_t*>(data), bytes);
}

uint32_t Crc32SlicedHalves(const void* data, size_t bytes) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  const size_t half = bytes / 16 * 8;
  uint32_t a = 0xFFFFFFFFu, b = 0xFFFFFFFFu;
  for (size_t i = 0; i < half; i += 8) {
    a = Fold8(a, p + i);
    b = Fold8(b, p + half + i);
  }
  // The CRC of A then B is A's carried over B's length plus B's own.
  const uint32_t crc = MultiplyModP(OverZeroBytes(half), ~a) ^ ~b;
  return ~Bytes(~crc, p + 2 * half, bytes - 2 * half);
}

namespace {
// The running CRC c after the bytes at p, from the wide tables.
uint32_t Wide(uint32_t c, const uint8_t* p, size_t bytes) {
  for (; bytes >= 8; bytes -= 8, p += 8) {
    uint32_t lo, hi;  // little-endian, as the table order wants
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + 4, 4);
    lo ^= c;
    c = gWide[3][lo & 0xFFFF] ^ gWide[2][lo >> 16] ^ gWide[1][hi & 0xFFFF] ^ gWide[0][hi >> 16];
  }
  return Bytes(c, p, bytes);
}
}  // namespace

uint32_t Crc32Wide(const void* data, size_t bytes) {
  if (!gWide) return Crc32Sliced(data, bytes);
  return ~Wide(0xFFFFFFFFu, static_cast<const uint8_t*>(data), bytes);
}

#if HORIZON_FORMS_I386
namespace {
uint32_t Dword(const uint8_t* p) {
  uint32_t d;
  std::memcpy(&d, p, 4);
  return d;
}
}  // namespace

// The assembly loops' frame: the index registers cleared, then passes of
// `steps` over `bytes` each up to the end. Their HORIZON_CRC_STEP(k, in, out)
// folds the eight bytes at k; four steps pass the running CRC from a to b and
// back.
#define HORIZON_CRC_PASSES(bytes, steps) \
  "xorl %[u], %[u]\n\t"                 \
  "xorl %[v], %[v]\n\t"                 \
  "1:\n\t" steps                        \
  "addl $" #bytes ", %[p]\n\t"          \
  "cmpl %[end], %[p]\n\t"               \
  "jne 1b"
#define HORIZON_CRC_FOUR_STEPS(k)                                                   \
  HORIZON_CRC_STEP(k, "a", "b") HORIZON_CRC_STEP(k + 8, "b", "a")                   \
  HORIZON_CRC_STEP(k + 16, "a", "b") HORIZON_CRC_STEP(k + 24, "b", "a")

// Sliced by eight in i486 assembly: eighteen instructions for eight bytes
// (the compiler's 22), from the small tables, whose 8 KB a 486's cache
// holds. As the wide tables' loop below, the next dword starts the next
// running CRC; the indices are byte moves into registers kept zero above
// the low byte, the running CRC's bytes taken from its low byte registers.
uint32_t Crc32SlicedI386(const void* data, size_t bytes) {
  if (bytes < 36) return Crc32Sliced(data, bytes);
  const uint8_t* p = static_cast<const uint8_t*>(data);
  const uint8_t* const end = p + (bytes - 4) / 32 * 32;
  uint32_t a = ~Dword(p), b, u, v;  // a: the running CRC XOR the dword at p
#define HORIZON_CRC_STEP(k, in, out)                        \
  "movb %b[" in "], %b[u]\n\t"                             \
  "movb %h[" in "], %b[v]\n\t"                             \
  "shrl $16, %[" in "]\n\t"                                \
  "movl " #k "+8(%[p]), %[" out "]\n\t"                    \
  "xorl %c[t]+7168(,%[u],4), %[" out "]\n\t"               \
  "xorl %c[t]+6144(,%[v],4), %[" out "]\n\t"               \
  "movb %b[" in "], %b[u]\n\t"                             \
  "movb %h[" in "], %b[v]\n\t"                             \
  "xorl %c[t]+5120(,%[u],4), %[" out "]\n\t"               \
  "xorl %c[t]+4096(,%[v],4), %[" out "]\n\t"               \
  "movb " #k "+4(%[p]), %b[u]\n\t"                         \
  "movb " #k "+5(%[p]), %b[v]\n\t"                         \
  "xorl %c[t]+3072(,%[u],4), %[" out "]\n\t"               \
  "xorl %c[t]+2048(,%[v],4), %[" out "]\n\t"               \
  "movb " #k "+6(%[p]), %b[u]\n\t"                         \
  "movb " #k "+7(%[p]), %b[v]\n\t"                         \
  "xorl %c[t]+1024(,%[u],4), %[" out "]\n\t"               \
  "xorl %c[t](,%[v],4), %[" out "]\n\t"
  asm volatile(HORIZON_CRC_PASSES(32, HORIZON_CRC_FOUR_STEPS(0))
      : [p] "+r"(p), [a] "+q"(a), [b] "=&q"(b), [u] "=&q"(u), [v] "=&q"(v)
      : [t] "i"(&kSliced), [end] "m"(end)
      : "cc", "memory");
#undef HORIZON_CRC_STEP
  static_assert(sizeof kSliced.entry[0] == 1024);
  return ~Sliced(a ^ Dword(p), p, bytes - static_cast<size_t>(p - static_cast<const uint8_t*>(data)));
}

// The 16-bit tables' loop in i486 assembly: nine instructions for eight
// bytes (the compiler's thirteen). The dword after the eight is loaded as the
// start of the next running CRC, so that the tables' entries fold into it
// and no separate XOR meets the data; the index registers keep their upper
// halves zero and take 16-bit moves, no zero-extending reads or masks.
// Eight steps a pass; the dword after the last step is folded in C again.
// HORIZON.EXE runs this one where it has the memory: DOSBox charges a cycle
// an instruction, half the small tables' count. A real 486 may differ: these
// four reads in eight bytes land anywhere in 1 MB and miss its 8 KB cache,
// where the small tables' sixteen mostly hit it.
uint32_t Crc32WideI386(const void* data, size_t bytes) {
  if (!gWide) return Crc32SlicedI386(data, bytes);
  if (bytes < 68) return Crc32Wide(data, bytes);
  const uint8_t* p = static_cast<const uint8_t*>(data);
  const uint8_t* const end = p + (bytes - 4) / 64 * 64;
  uint32_t a = ~Dword(p), b, u, v;
  // One step: `in` is the running CRC XOR the step's first dword, `out` the
  // next one's.
#define HORIZON_CRC_STEP(k, in, out)                        \
  "movw %w[" in "], %w[u]\n\t"                             \
  "shrl $16, %[" in "]\n\t"                                \
  "movw " #k "+4(%[p]), %w[v]\n\t"                         \
  "movl " #k "+8(%[p]), %[" out "]\n\t"                    \
  "xorl 0xC0000(%[t],%[u],4), %[" out "]\n\t"              \
  "movw " #k "+6(%[p]), %w[u]\n\t"                         \
  "xorl 0x80000(%[t],%[" in "],4), %[" out "]\n\t"         \
  "xorl 0x40000(%[t],%[v],4), %[" out "]\n\t"              \
  "xorl (%[t],%[u],4), %[" out "]\n\t"
  asm volatile(HORIZON_CRC_PASSES(64, HORIZON_CRC_FOUR_STEPS(0) HORIZON_CRC_FOUR_STEPS(32))
      : [p] "+r"(p), [a] "+r"(a), [b] "=&r"(b), [u] "=&r"(u), [v] "=&r"(v)
      : [t] "r"(gWide), [end] "m"(end)
      : "cc", "memory");
#undef HORIZON_CRC_STEP
#undef HORIZON_CRC_FOUR_STEPS
#undef HORIZON_CRC_PASSES
  static_assert(sizeof gWide[0] == 0x40000);
  return ~Wide(a ^ Dword(p), p, bytes - static_cast<size_t>(p - static_cast<const uint8_t*>(data)));
}
#endif

namespace {
constexpr Form<Crc32Form> kCrc32Forms[] = {
    {"bytewise", Tier::Reference, Crc32},
    {"sliced, two halves at once", Tier::Portable, Crc32SlicedHalves},
    {"sliced", Tier::Portable, Crc32Sliced},
#if HORIZON_FORMS_I386
    {"16-bit tables, i486 assembly", Tier::I386, Crc32WideI386},
#endif
    {"16-bit tables", Tier::I386, Crc32Wide},
#if HORIZON_FORMS_I386
    {"sliced, i486 assembly", Tier::I386, Crc32SlicedI386},
#endif
};
}  // namespace

Forms<Crc32Form> Crc32Forms() { return FormsOf(kCrc32Forms); }

uint32_t Crc32Chosen(const void* data, size_t bytes) { return ChosenOf<kCrc32Forms>()(data, bytes); }

void UseCrc32WideTables(void* memory) {
  gWide = static_cast<uint32_t(*)[65536]>(memory);
  if (!gWide) return;
  // The low byte of i comes first in the data, so it has the longer way.
  const auto& t = kSliced.entry;
  for (int s = 0; s < 4; ++s)
    for (uint32_t i = 0; i < 65536; ++i) gWide[s][i] = t[2 * s + 1][i & 0xFF] ^ t[2 * s][i >> 8];
}

}  // namespace framework

#include "engine3d/rasteriser.h"

#include <utility>

#include "engine3d/fixed.h"
#include "engine3d/scene.h"
#include "framework/forms.h"
#include "framework/work_arena.h"

namespace engine3d {

namespace {

using framework::gArena;

// One span's pixels: the first is always visited, then `count` - 1 more.
// A pixel is taken when its depth is at most the stored one.
struct SpanPixels {
  int32_t* depth;        // ZBuffer at the first column
  uint16_t* pixel;       // FrameBuffer at the first column
  int32_t count;         // at least 1
  int32_t u, v, z;       // start values (u, v 8 fraction bits)
};
// The triangle's per-pixel steps, with the forms of du and dv that the
// i486 loop adds (made once per run of rows).
struct SpanSteps {
  int32_t du, dv, dz;
  uint32_t dvHigh;  // dv << 16
  uint16_t du16;    // du modulo 2^16
};

// The plain loop: texel index built from the integer bytes of u and v.
void PixelLoopReference(const SpanPixels& s, const SpanSteps& d, const uint16_t* texture) {
  int32_t u = s.u, v = s.v, z = s.z;
  for (int32_t i = 0; i < s.count; ++i) {
    if (z <= s.depth[i]) {
      s.depth[i] = z;
      const int32_t texel = (((v >> 8) & 255) << 8) | ((u >> 8) & 255);
      s.pixel[i] = texture[texel];
    }
    u = WrapAdd(u, d.du);
    v = WrapAdd(v, d.dv);
    z = WrapAdd(z, d.dz);
  }
}

#if HORIZON_FORMS_I386
// The i486 (the DOS program): seven registers and no vector unit. Only u and
// v modulo 2^16 reach the texel index, so both ride in one register, u in the
// low half stepped by a 16-bit add (no carry leaves it), v in the high half
// stepped by a 32-bit add of dv << 16 (whose low half is zero). The index is
// then v's integer byte over u's: the high half shifted down with u's
// integer byte (AH) moved under it. Written out because the compiler's own
// allocation of the same loop spills the steps and the texture to the stack
// and takes twice the instructions per pixel. The two pictures are counted
// down to zero from the span's end, one index register for both.
[[gnu::always_inline]] inline void PixelLoopI386(const SpanPixels& s, const SpanSteps& d, const uint16_t* texture) {
  uint32_t uv = (static_cast<uint32_t>(s.v) << 16) | static_cast<uint16_t>(s.u);
  uint32_t z = static_cast<uint32_t>(s.z);
  int32_t i = -s.count;
  uint32_t texel;
  asm volatile(
      "1:\n\t"
      "cmpl %[z], (%[depth],%[i],4)\n\t"
      "jl 2f\n\t"
      "movl %[z], (%[depth],%[i],4)\n\t"
      "movl %[uv], %[texel]\n\t"
      "shrl $16, %[texel]\n\t"
      "movb %h[uv], %b[texel]\n\t"
      "movw (%[texture],%[texel],2), %w[texel]\n\t"
      "movw %w[texel], (%[pixel],%[i],2)\n"
      "2:\n\t"
      "addw %[du], %w[uv]\n\t"
      "addl %[dvHigh], %[uv]\n\t"
      "addl %[dz], %[z]\n\t"
      "incl %[i]\n\t"
      "jnz 1b"
      : [uv] "+a"(uv), [texel] "=&b"(texel), [z] "+c"(z), [i] "+d"(i)
      : [depth] "S"(s.depth + s.count), [pixel] "D"(s.pixel + s.count), [texture] "r"(texture),
        [du] "m"(d.du16), [dvHigh] "m"(d.dvHigh), [dz] "m"(d.dz)
      : "cc", "memory");
}
#endif

// Only u and v modulo 2^16 reach the texel index, so both ride in one 64-bit
// word, u in bits 0-15 and v in bits 32-47. The carries out of u pile up in
// bits 16-31 (at most one per pixel, 320 at most per span) and never reach v.
void PixelLoopPacked(const SpanPixels& s, const SpanSteps& d, const uint16_t* texture) {
  const auto pack = [](int32_t u, int32_t v) {
    return (static_cast<uint64_t>(static_cast<uint16_t>(v)) << 32) | static_cast<uint16_t>(u);
  };
  uint64_t uv = pack(s.u, s.v);
  const uint64_t duv = pack(d.du, d.dv);
  uint32_t z = static_cast<uint32_t>(s.z);
  const uint32_t dz = static_cast<uint32_t>(d.dz);
  int32_t* depth = s.depth;
  uint16_t* pixel = s.pixel;
  int32_t* const end = depth + s.count;
  do {
    const int32_t zs = static_cast<int32_t>(z);
    if (zs <= *depth) {
      *depth = zs;
      *pixel = texture[((uv >> 32) & 0xff00) | ((uv >> 8) & 0xff)];
    }
    uv += duv;
    z += dz;
    ++depth;
    ++pixel;
  } while (depth != end);
}

#if HORIZON_FORMS_X86_64
// Up to sixteen pixels of a span at a time where the CPU has AVX-512
// (checked at start-up): the depth test gives a mask, and only the pixels it
// lets through are read from the texture and written, as the loop above does
// one by one; most spans end within one step, with no branch per pixel. Lane
// k starts at the start values plus k steps (wrapping as the adds do). A
// texel is read as the 32-bit word at its address and its low half kept:
// the word's other half lies within the texture's buffer, whose room runs
// past 128 KB. The gather's cost follows its width, not the lanes it reads,
// so a span's last eight pixels or fewer go through a gather of eight or
// four lanes.

// The low eight or four lanes, as the narrower register they live in.
HORIZON_TARGET_WIDE inline __m256i Low8(__m512i x) {
  return reinterpret_cast<__m256i>(__builtin_shufflevector(reinterpret_cast<__v16si>(x), reinterpret_cast<__v16si>(x),
                                                           0, 1, 2, 3, 4, 5, 6, 7));
}
HORIZON_TARGET_WIDE inline __m128i Low4(__m512i x) {
  return reinterpret_cast<__m128i>(
      __builtin_shufflevector(reinterpret_cast<__v16si>(x), reinterpret_cast<__v16si>(x), 0, 1, 2, 3));
}

// The texel index, v's integer byte over u's.
HORIZON_TARGET_WIDE inline __m512i Texel(__m512i u, __m512i v) {
  return _mm512_or_si512(_mm512_and_si512(v, _mm512_set1_epi32(0xff00)),
                         _mm512_and_si512(_mm512_maskz_srli_epi32(0xffff, u, 8), _mm512_set1_epi32(0xff)));
}

HORIZON_TARGET_WIDE void PixelLoopWide(const SpanPixels& s, const SpanSteps& d, const uint16_t* texture) {
  const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  __m512i z = _mm512_add_epi32(_mm512_set1_epi32(s.z), _mm512_mullo_epi32(lane, _mm512_set1_epi32(d.dz)));
  __m512i u = _mm512_add_epi32(_mm512_set1_epi32(s.u), _mm512_mullo_epi32(lane, _mm512_set1_epi32(d.du)));
  __m512i v = _mm512_add_epi32(_mm512_set1_epi32(s.v), _mm512_mullo_epi32(lane, _mm512_set1_epi32(d.dv)));
  int32_t* depthAt = s.depth;
  uint16_t* pixelAt = s.pixel;
  int32_t left = s.count;
  if (left > 8) {
    // Steps of sixteen while more than eight pixels are left.
    const __m512i dz = _mm512_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(d.dz) << 4));
    const __m512i du = _mm512_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(d.du) << 4));
    const __m512i dv = _mm512_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(d.dv) << 4));
    for (;;) {
      const __mmask16 span = left >= 16 ? __mmask16{0xffff} : static_cast<__mmask16>((1u << left) - 1);
      const __mmask16 take = _mm512_mask_cmple_epi32_mask(span, z, _mm512_maskz_loadu_epi32(span, depthAt));
      if (take != 0) {
        _mm512_mask_storeu_epi32(depthAt, take, z);
        const __m512i words = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), take, Texel(u, v), texture, 2);
        _mm512_mask_cvtepi32_storeu_epi16(pixelAt, take, words);
      }
      left -= 16;
      depthAt += 16;
      pixelAt += 16;
      z = _mm512_add_epi32(z, dz);
      u = _mm512_add_epi32(u, du);
      v = _mm512_add_epi32(v, dv);
      if (left <= 8) break;
    }
    if (left <= 0) return;
  }
  const int* const words = reinterpret_cast<const int*>(texture);
  const __mmask8 span = static_cast<__mmask8>((1u << left) - 1);
  if (left > 4) {
    const __mmask8 take = _mm256_mask_cmple_epi32_mask(span, Low8(z), _mm256_maskz_loadu_epi32(span, depthAt));
    if (take == 0) return;
    _mm256_mask_storeu_epi32(depthAt, take, Low8(z));
    const __m256i found = _mm256_mmask_i32gather_epi32(_mm256_setzero_si256(), take, Low8(Texel(u, v)), words, 2);
    _mm256_mask_cvtepi32_storeu_epi16(pixelAt, take, found);
    return;
  }
  const __mmask8 take = _mm_mask_cmple_epi32_mask(span, Low4(z), _mm_maskz_loadu_epi32(span, depthAt));
  if (take == 0) return;
  _mm_mask_storeu_epi32(depthAt, take, Low4(z));
  const __m128i found = _mm_mmask_i32gather_epi32(_mm_setzero_si128(), take, Low4(Texel(u, v)), words, 2);
  _mm_mask_cvtepi32_storeu_epi16(pixelAt, take, found);
}
#endif

using PixelLoop = void (*)(const SpanPixels&, const SpanSteps&, const uint16_t*);

// One row between sides A and B; `depth` and `pixel` are the row's first entries.
template <PixelLoop Loop>
[[gnu::always_inline]] inline void Span(const EdgeSide& a, const EdgeSide& b, bool clipped, const SpanSteps& d, int32_t* depth,
                 uint16_t* pixel, const uint16_t* texture) {
  const bool aLeft = a.x <= b.x;
  const EdgeSide& left = aLeft ? a : b;
  const EdgeSide& right = aLeft ? b : a;
  int32_t start = left.x >> 8;
  int32_t end = right.x >> 8;
  int32_t u = left.u, v = left.v, z = left.z;
  if (clipped) {
    if (start < 0) {
      const int32_t k = WrapNeg(start);
      u = WrapAdd(u, WrapMul(d.du, k));
      v = WrapAdd(v, WrapMul(d.dv, k));
      z = WrapAdd(z, WrapMul(d.dz, k));
      start = 0;
    }
    if (start >= kScreenWidth) return;
    if (end < 0) return;
    if (end > kScreenWidth) end = kScreenWidth;
  } else {
    // Both sides lie in 0 .. 320.0 here; a span that starts at column 320
    // (a corner exactly at 320.0) lies outside the picture and is skipped.
    // The same test keeps wild rows of a wrapped edge step inside the row.
    if (static_cast<uint32_t>(start) >= static_cast<uint32_t>(kScreenWidth)) return;
    if (end > kScreenWidth) end = kScreenWidth;
  }
  int32_t count = end - start;
  if (count < 1) count = 1;
  Loop({depth + start, pixel + start, count, u, v, z}, d, texture);
}

EdgeSteps Steps(const Vertex& top, const Vertex& bottom) {
  const int32_t d = WrapSub(bottom.y, top.y);
  if (d == 0) return {0, 0, 0, 0};
  return {WrapDiv(WrapSub(bottom.x, top.x), d), WrapDiv(WrapSub(bottom.u, top.u), d),
          WrapDiv(WrapSub(bottom.v, top.v), d), WrapDiv(WrapSub(bottom.z, top.z), d)};
}

EdgeSide At(const Vertex& p) { return {p.x, p.z, p.u, p.v}; }

// The side on an edge from p, moved to row 0 (p.y rows above it).
EdgeSide AtRowZero(const Vertex& p, const EdgeSteps& e) {
  return {WrapSub(p.x, WrapMul(e.x, p.y)), WrapSub(p.z, WrapMul(e.z, p.y)),
          WrapSub(p.u, WrapMul(e.u, p.y)), WrapSub(p.v, WrapMul(e.v, p.y))};
}

void Step(EdgeSide& s, const EdgeSteps& e) {
  s.x = WrapAdd(s.x, e.x);
  s.z = WrapAdd(s.z, e.z);
  s.u = WrapAdd(s.u, e.u);
  s.v = WrapAdd(s.v, e.v);
}

// Rows from r.row up to `end` (exclusive), side A on edge `ea`, side B on
// P0-P2. The sides and steps are worked on in copies (which the compiler can
// keep in registers) and stored back when the rows are done.
template <PixelLoop Loop>
[[gnu::always_inline]] inline void Rows(RasteriserState& r, int32_t end, const EdgeSteps& ea, const uint16_t* texture) {
  EdgeSide a = r.a, b = r.b;
  const EdgeSteps stepA = ea, stepB = r.e02;
  const SpanSteps d{r.du, r.dv, r.dz, static_cast<uint32_t>(r.dv) << 16, static_cast<uint16_t>(r.du)};
  const bool clipped = r.clipped;
  int32_t* depth = gArena.ZBuffer + r.row * kScreenWidth;
  uint16_t* pixel = gArena.FrameBuffer + r.row * kScreenWidth;
  for (int32_t n = end - r.row; n > 0; --n) {
    Span<Loop>(a, b, clipped, d, depth, pixel, texture);
    depth += kScreenWidth;
    pixel += kScreenWidth;
    Step(a, stepA);
    Step(b, stepB);
  }
  r.a = a;
  r.b = b;
}

// The last row a half may run to (exclusive).
int32_t RowEnd(int32_t y) { return y >= kScreenHeight + 1 ? kScreenHeight : y; }

// The rows of one build of the span loop, out of line.
template <PixelLoop Loop>
void RowsUsing(RasteriserState& r, int32_t end, const EdgeSteps& ea, const uint16_t* texture) {
  Rows<Loop>(r, end, ea, texture);
}
#if HORIZON_FORMS_I386
// Whether side A is the left one (a.x <= b.x) on each of the n rows (1),
// side B on each (0), or neither (-1). The sides' x move linearly, so the
// first and last rows decide wherever neither x leaves 32 bits between them;
// where both sides start as one point (a half's top corner) the first row
// is the same whichever side is taken.
int SideOrder(const EdgeSide& a, const EdgeSide& b, int32_t stepA, int32_t stepB, int32_t n) {
  // Over at most 240 rows an x below 2^30 in size stepped by less than 2^22
  // stays within 32 bits (most sides), found without 64-bit products.
  const auto small = [](int32_t x, int32_t step) {
    return static_cast<uint32_t>(x) + (1u << 30) < (1u << 31) && static_cast<uint32_t>(step) + (1u << 22) < (1u << 23);
  };
  const int32_t k = n - 1;
  int32_t lastA, lastB;
  if (n <= kScreenHeight && small(a.x, stepA) && small(b.x, stepB)) {
    lastA = a.x + k * stepA;
    lastB = b.x + k * stepB;
  } else {
    const int64_t wideA = a.x + int64_t{k} * stepA, wideB = b.x + int64_t{k} * stepB;
    if (wideA != static_cast<int32_t>(wideA) || wideB != static_cast<int32_t>(wideB)) return -1;
    lastA = static_cast<int32_t>(wideA);
    lastB = static_cast<int32_t>(wideB);
  }
  const bool last = lastA <= lastB;
  const bool same = a.x == b.x && a.z == b.z && a.u == b.u && a.v == b.v;
  const bool first = same ? last : a.x <= b.x;
  return first == last ? last : -1;
}

EdgeSide Stepped(const EdgeSide& s, const EdgeSteps& e, int32_t n) {
  return {WrapAdd(s.x, WrapMul(e.x, n)), WrapAdd(s.z, WrapMul(e.z, n)), WrapAdd(s.u, WrapMul(e.u, n)),
          WrapAdd(s.v, WrapMul(e.v, n))};
}

// The i486's rows where one side is left on every row (nearly all of them;
// the rest take the rows above): rows and pixels in one loop of assembly.
// Per row only both sides' x and the left side's z and u, v are stepped, u
// and v in one word as the pixel loop steps them; the other side's values
// are worked out at the end. The pixels go two a turn, an odd span entering
// at the second. A clipped row that starts left of column 0 moves its start
// values there out of line.
[[gnu::always_inline]] inline void RowsPairsI386(RasteriserState& r, int32_t end, const EdgeSteps& ea, const uint16_t* texture) {
  const int32_t n = end - r.row;
  if (n <= 0) return;
  const int order = SideOrder(r.a, r.b, ea.x, r.e02.x, n);
  if (order < 0) {
    Rows<PixelLoopI386>(r, end, ea, texture);
    return;
  }
  const EdgeSide& left = order ? r.a : r.b;
  const EdgeSide& right = order ? r.b : r.a;
  const EdgeSteps& stepL = order ? ea : r.e02;
  const EdgeSteps& stepR = order ? r.e02 : ea;
  int32_t lx = left.x, rx = right.x, lz = left.z;
  // u and v a row back: each row steps them first.
  uint32_t luv = (static_cast<uint32_t>(WrapSub(left.v, stepL.v)) << 16) | static_cast<uint16_t>(WrapSub(left.u, stepL.u));
  int32_t* depthRow = gArena.ZBuffer + r.row * kScreenWidth;
  uint16_t* pixelRow = gArena.FrameBuffer + r.row * kScreenWidth;
  int32_t rows = n;
  const uint16_t du16 = static_cast<uint16_t>(r.du), elu16 = static_cast<uint16_t>(stepL.u);
  const uint32_t dvHigh = static_cast<uint32_t>(r.dv) << 16, elvHigh = static_cast<uint32_t>(stepL.v) << 16;
  const int32_t dz = r.dz, elx = stepL.x, erx = stepR.x, elz = stepL.z;
  const uint8_t clipped = r.clipped;
  uint32_t a, b, c, d, si, di;
#define HORIZON_PIXEL(DEPTH, PIXEL, SKIP)                  \
  "cmpl %%ecx, " DEPTH "(%%esi,%%edx,4)\n\t"              \
  "jl " SKIP "f\n\t"                                       \
  "movl %%ecx, " DEPTH "(%%esi,%%edx,4)\n\t"              \
  "movl %%eax, %%ebx\n\t"                                 \
  "shrl $16, %%ebx\n\t"                                   \
  "movb %%ah, %%bl\n\t"                                   \
  "movw (%[texture],%%ebx,2), %%bx\n\t"                   \
  "movw %%bx, " PIXEL "(%%edi,%%edx,2)\n"                  \
  SKIP ":\n\t"                                             \
  "addw %[du], %%ax\n\t"                                  \
  "addl %[dvHigh], %%eax\n\t"                             \
  "addl %[dz], %%ecx\n\t"
  asm volatile(
      "0:\n\t"  // a row: start and end as Span takes them, end at least start + 1
      "movl %[luv], %%eax\n\t"
      "addw %[elu16], %%ax\n\t"
      "addl %[elvHigh], %%eax\n\t"
      "movl %%eax, %[luv]\n\t"
      "movl %[lz], %%ecx\n\t"
      "movl %[lx], %%edx\n\t"
      "sarl $8, %%edx\n\t"
      "cmpl $320, %%edx\n\t"
      "jae 7f\n"
      "1:\n\t"
      "movl %[rx], %%ebx\n\t"
      "sarl $8, %%ebx\n\t"
      "cmpl $320, %%ebx\n\t"
      "jle 2f\n\t"
      "movl $320, %%ebx\n"
      "2:\n\t"
      "cmpl %%edx, %%ebx\n\t"
      "jg 3f\n\t"
      "leal 1(%%edx), %%ebx\n"
      "3:\n\t"
      "movl %[depthRow], %%esi\n\t"
      "leal (%%esi,%%ebx,4), %%esi\n\t"
      "movl %[pixelRow], %%edi\n\t"
      "leal (%%edi,%%ebx,2), %%edi\n\t"
      "subl %%ebx, %%edx\n\t"  // minus the count
      "movl %%edx, %%ebx\n\t"  // four pixels a turn, entered at the one that leaves a multiple of four
      "andl $3, %%ebx\n\t"
      "subl %%ebx, %%edx\n\t"
      "jmp *12f(,%%ebx,4)\n\t"
      ".section .rodata\n\t"
      ".p2align 2\n"
      "12:\n\t"
      ".long 4f, 5f, 10f, 11f\n\t"
      ".previous\n"
      "4:\n\t"
      HORIZON_PIXEL("0", "0", "6")
      "5:\n\t"
      HORIZON_PIXEL("4", "2", "6")
      "10:\n\t"
      HORIZON_PIXEL("8", "4", "6")
      "11:\n\t"
      HORIZON_PIXEL("12", "6", "6")
      "addl $4, %%edx\n\t"
      "jnz 4b\n"
      "9:\n\t"  // the next row
      "movl %[elx], %%eax\n\t"
      "addl %%eax, %[lx]\n\t"
      "movl %[erx], %%eax\n\t"
      "addl %%eax, %[rx]\n\t"
      "movl %[elz], %%eax\n\t"
      "addl %%eax, %[lz]\n\t"
      "addl $1280, %[depthRow]\n\t"
      "addl $640, %[pixelRow]\n\t"
      "decl %[rows]\n\t"
      "jnz 0b\n\t"
      "jmp 8f\n"
      "7:\n\t"  // a start outside 0 .. 319: only a clipped row left of 0 is drawn, from column 0
      "testl %%edx, %%edx\n\t"
      "jns 9b\n\t"
      "cmpb $0, %[clipped]\n\t"
      "je 9b\n\t"
      "cmpl $0, %[rx]\n\t"
      "jl 9b\n\t"
      "negl %%edx\n\t"
      "movl %%edx, %%ebx\n\t"
      "imull %[dz], %%ebx\n\t"
      "addl %%ebx, %%ecx\n\t"
      "movl %%edx, %%ebx\n\t"
      "imulw %[du], %%bx\n\t"
      "addw %%bx, %%ax\n\t"
      "imull %[dvHigh], %%edx\n\t"
      "addl %%edx, %%eax\n\t"
      "xorl %%edx, %%edx\n\t"
      "jmp 1b\n"
      "8:"
      : "=&a"(a), "=&b"(b), "=&c"(c), "=&d"(d), "=&S"(si), "=&D"(di), [lx] "+m"(lx), [rx] "+m"(rx),
        [lz] "+m"(lz), [luv] "+m"(luv), [depthRow] "+m"(depthRow), [pixelRow] "+m"(pixelRow), [rows] "+m"(rows)
      : [texture] "r"(texture), [du] "m"(du16), [dvHigh] "m"(dvHigh), [dz] "m"(dz), [elx] "m"(elx),
        [erx] "m"(erx), [elz] "m"(elz), [elu16] "m"(elu16), [elvHigh] "m"(elvHigh), [clipped] "m"(clipped)
      : "cc", "memory");
#undef HORIZON_PIXEL
  // Side A restarts at a corner after every run of rows a triangle draws;
  // only side B goes on from where the rows leave it.
  r.b = Stepped(r.b, r.e02, n);
}
#endif

// SpanGradients on state r.
[[gnu::always_inline]] inline void GradientsOf(RasteriserState& r) {
  const int32_t h = WrapSub(r.p1.y, r.p0.y);
  const int32_t w = WrapSub(WrapAdd(r.p0.x, WrapMul(r.e02.x, h)), r.p1.x);  // 24.8
  if (w == 0) return;  // the previous triangle's steps stay
  const auto gradient = [&](int32_t step02, int32_t c0, int32_t c1) {
    return WrapDiv(WrapShl(WrapSub(WrapAdd(WrapMul(step02, h), c0), c1), 8), w);
  };
  r.du = gradient(r.e02.u, r.p0.u, r.p1.u);
  r.dv = gradient(r.e02.v, r.p0.v, r.p1.v);
  r.dz = gradient(r.e02.z, r.p0.z, r.p1.z);
}

using RowsOf = void (*)(RasteriserState&, int32_t, const EdgeSteps&, const uint16_t*);

// One triangle on state r, its corners sorted in place. The gradients come
// from SpanGradients (on Raster) or, where r is a local copy, from the same
// steps inlined.
template <RowsOf Rows, bool kLocal>
[[gnu::always_inline]] inline void DrawInto(RasteriserState& r, Vertex& p0, Vertex& p1, Vertex& p2) {
  const auto gradients = [&r] {
    if constexpr (kLocal) {
      GradientsOf(r);
    } else {
      SpanGradients();
    }
  };
  if (p0.z <= 0 && p1.z <= 0 && p2.z <= 0) return;

  // Unsigned compare: a negative x is outside, exactly 320.0 is inside.
  const auto outside = [](const Vertex& p) {
    return static_cast<uint32_t>(p.x) > static_cast<uint32_t>(kRightEdge) ? 1 : 0;
  };
  const int out = outside(p0) + outside(p1) + outside(p2);
  if (out == 3) return;  // even when the triangle spans the screen
  r.clipped = out != 0;

  if (p2.y <= p0.y) std::swap(p0, p2);
  if (p2.y <= p1.y) std::swap(p1, p2);
  if (p1.y <= p0.y) std::swap(p0, p1);
  r.p0 = p0;
  r.p1 = p1;
  r.p2 = p2;
  if (p0.y > kScreenHeight || p2.y <= 0) return;

  r.e01 = Steps(p0, p1);
  r.e02 = Steps(p0, p2);
  r.e12 = Steps(p1, p2);
  r.row = p0.y;
  r.a = At(p0);
  r.b = At(p0);

  const uint16_t* texture = SceneTexture;
  if (p0.y < 0) {
    r.b = AtRowZero(p0, r.e02);
    r.row = 0;
    if (p1.y < 0) {
      r.a = AtRowZero(p1, r.e12);
      gradients();
      Rows(r, RowEnd(p2.y), r.e12, texture);
      return;
    }
    r.a = AtRowZero(p0, r.e01);
  }
  gradients();

  Rows(r, RowEnd(p1.y), r.e01, texture);
  r.row = p1.y;
  r.a = At(p1);  // side A restarts exactly at P1; side B keeps its stepped values

  if (r.row >= kScreenHeight + 1) return;
  Rows(r, RowEnd(p2.y), r.e12, texture);
}

template <RowsOf Rows>
void Draw(Vertex p0, Vertex p1, Vertex p2) {
  DrawInto<Rows, false>(Raster, p0, p1, p2);
}

#if HORIZON_FORMS_X86_64
// The wide build's triangle inlined where it is drawn: the state in a local
// copy that the compiler keeps in registers, the rows and the span loop
// inlined. Only the gradients are read from and written back to Raster (the
// rest of it is each triangle's own working state).
HORIZON_TARGET_WIDE [[gnu::always_inline]] inline void DrawWide(Vertex p0, Vertex p1, Vertex p2) {
  RasteriserState r;
  r.du = Raster.du;
  r.dv = Raster.dv;
  r.dz = Raster.dz;
  DrawInto<Rows<PixelLoopWide>, true>(r, p0, p1, p2);
  Raster.du = r.du;
  Raster.dv = r.dv;
  Raster.dz = r.dz;
}
HORIZON_TARGET_WIDE [[gnu::flatten]] void DrawOneWide(const Vertex& p0, const Vertex& p1, const Vertex& p2) { DrawWide(p0, p1, p2); }

// The scene's triangle pass (its clockwise test as RenderSceneUsing makes it)
// in one function: the corners go from the vertex buffers into registers,
// with no call and no copy through the stack per triangle.
HORIZON_TARGET_WIDE [[gnu::flatten]] void DrawClockwiseAll(const int16_t* triangles, int32_t count, const int32_t* projected,
                                                    const int32_t* uv) {
  for (int32_t k = 0; k < count; ++k, triangles += 3) {
    const Vertex p0 = SceneCorner(projected, uv, triangles[0]), p1 = SceneCorner(projected, uv, triangles[1]),
                 p2 = SceneCorner(projected, uv, triangles[2]);
    if (ClockwiseOnScreen(p0, p1, p2)) DrawWide(p0, p1, p2);
  }
}

// The compiler's own loop stores 16 bytes at a time, one store a cycle;
// 64-byte stores take a quarter of the time.
HORIZON_TARGET_WIDE void ClearDepthsWide(int32_t* z) {
  static_assert(kScreenPixels % 16 == 0);
  const __m512i far = _mm512_set1_epi32(kFarDepth);
  for (int32_t i = 0; i < kScreenPixels; i += 16) _mm512_storeu_si512(z + i, far);
}
#endif

void ClearDepths(int32_t* z) {
  for (int32_t i = 0; i < kScreenPixels; ++i) z[i] = kFarDepth;
}

#if HORIZON_FORMS_I386
// The i486 has no wider store than 32 bits; one string store does what the
// compiler's loop of store, add, compare and branch does per entry.
void ClearDepthsI386(int32_t* z) {
  uint32_t n = kScreenPixels;
  asm volatile("rep stosl" : "+D"(z), "+c"(n) : "a"(kFarDepth) : "memory");
}
#endif

void ClearPixels(uint16_t* f) {
  for (int32_t i = 0; i < kScreenPixels; ++i) f[i] = 0;
}

#if HORIZON_FORMS_I386
// Two pixels a string store.
void ClearPixelsI386(uint16_t* f) {
  static_assert(kScreenPixels % 2 == 0);
  uint32_t n = kScreenPixels / 2;
  asm volatile("rep stosl" : "+D"(f), "+c"(n) : "a"(0) : "memory");
}
#endif

}  // namespace

void DrawTriangleReference(Vertex p0, Vertex p1, Vertex p2) { Draw<RowsUsing<PixelLoopReference>>(p0, p1, p2); }

namespace {

constexpr TriangleLoop* DrawTrianglePacked = Draw<RowsUsing<PixelLoopPacked>>;
#if HORIZON_FORMS_I386
constexpr TriangleLoop* DrawTriangleI386 = Draw<RowsUsing<PixelLoopI386>>;
constexpr TriangleLoop* DrawTriangleRowsI386 = Draw<RowsPairsI386>;
#endif
#if HORIZON_FORMS_X86_64
void DrawTriangleWide(Vertex p0, Vertex p1, Vertex p2) { DrawOneWide(p0, p1, p2); }
#endif

// Each clockwise triangle of the pass, one call a triangle.
template <TriangleLoop* kDraw>
void DrawClockwise(const int16_t* triangles, int32_t count, const int32_t* projected, const int32_t* uv) {
  for (int32_t k = 0; k < count; ++k, triangles += 3) {
    const Vertex p0 = SceneCorner(projected, uv, triangles[0]), p1 = SceneCorner(projected, uv, triangles[1]),
                 p2 = SceneCorner(projected, uv, triangles[2]);
    if (ClockwiseOnScreen(p0, p1, p2)) kDraw(p0, p1, p2);
  }
}

#if HORIZON_FORMS_I386
// The i486's pass in one function: each triangle's corners, sort and steps
// inlined, with no call and no copy through the stack per triangle.
[[gnu::flatten]] void DrawClockwisePairsI386(const int16_t* triangles, int32_t count, const int32_t* projected,
                                             const int32_t* uv) {
  const int16_t* const end = triangles + 3 * count;
  for (const int16_t* t = triangles; t != end; t += 3) {
    // On to the next clockwise triangle (ClockwiseOnScreen) from the corners'
    // x and y alone: 21 instructions a triangle passed over.
    uint32_t i0, i1, i2, scratch;
    asm("1:\n\t"
        "movswl (%[t]), %[i0]\n\t"
        "movswl 2(%[t]), %[i1]\n\t"
        "movswl 4(%[t]), %[i2]\n\t"
        "leal (%[i0],%[i0],2), %[i0]\n\t"
        "leal (%[i1],%[i1],2), %[i1]\n\t"
        "leal (%[i2],%[i2],2), %[i2]\n\t"
        "movl (%[q],%[i0],4), %[a]\n\t"  // (x0 - x1) (y2 - y1)
        "subl (%[q],%[i1],4), %[a]\n\t"
        "movl 4(%[q],%[i2],4), %[b]\n\t"
        "subl 4(%[q],%[i1],4), %[b]\n\t"
        "imull %[b], %[a]\n\t"
        "movl (%[q],%[i1],4), %[b]\n\t"  // less (x1 - x2) (y1 - y0), below 0
        "subl (%[q],%[i2],4), %[b]\n\t"
        "movl 4(%[q],%[i1],4), %[i1]\n\t"
        "subl 4(%[q],%[i0],4), %[i1]\n\t"
        "imull %[i1], %[b]\n\t"
        "subl %[b], %[a]\n\t"
        "js 2f\n\t"
        "addl $6, %[t]\n\t"
        "cmpl %[end], %[t]\n\t"
        "jne 1b\n"
        "2:"
        : [t] "+r"(t), [i0] "=&r"(i0), [i1] "=&r"(i1), [i2] "=&r"(i2), [a] "=&r"(scratch), [b] "=&r"(scratch)
        : [q] "r"(projected), [end] "m"(end)
        : "cc");
    if (t == end) break;
    const int32_t j0 = t[0], j1 = t[1], j2 = t[2];
    const int32_t *q0 = projected + 3 * j0, *q1 = projected + 3 * j1, *q2 = projected + 3 * j2;
    Vertex p0{q0[0], q0[1], q0[2], uv[2 * j0], uv[2 * j0 + 1]}, p1{q1[0], q1[1], q1[2], uv[2 * j1], uv[2 * j1 + 1]},
        p2{q2[0], q2[1], q2[2], uv[2 * j2], uv[2 * j2 + 1]};
    DrawInto<RowsPairsI386, true>(Raster, p0, p1, p2);
  }
}
#endif

constexpr framework::Form<TriangleLoop> kTriangleForms[] = {
    {"reference", framework::Tier::Reference, DrawTriangleReference},
    {"u and v in one word", framework::Tier::Portable, DrawTrianglePacked},
#if HORIZON_FORMS_I386
    {"i486 assembly, rows and pixel pairs", framework::Tier::I386, DrawTriangleRowsI386},
    {"i486 assembly", framework::Tier::I386, DrawTriangleI386},
#endif
#if HORIZON_FORMS_X86_64
    {"sixteen pixels, AVX-512", framework::Tier::Wide, DrawTriangleWide},
#endif
};

// The same forms for a whole pass; the wide one with its triangles inlined.
constexpr framework::Form<TrianglePass> kTrianglePassForms[] = {
    {"reference", framework::Tier::Reference, DrawClockwise<DrawTriangleReference>},
    {"u and v in one word", framework::Tier::Portable, DrawClockwise<DrawTrianglePacked>},
#if HORIZON_FORMS_I386
    {"i486 assembly, rows and pixel pairs, triangles inlined", framework::Tier::I386, DrawClockwisePairsI386},
    {"i486 assembly, rows and pixel pairs", framework::Tier::I386, DrawClockwise<DrawTriangleRowsI386>},
    {"i486 assembly", framework::Tier::I386, DrawClockwise<DrawTriangleI386>},
#endif
#if HORIZON_FORMS_X86_64
    {"sixteen pixels, AVX-512", framework::Tier::Wide, DrawClockwiseAll},
#endif
};

constexpr framework::Form<DepthClear> kClearZBufferForms[] = {
    {"reference", framework::Tier::Reference, ClearDepths},
#if HORIZON_FORMS_I386
    {"string store", framework::Tier::I386, ClearDepthsI386},
#endif
#if HORIZON_FORMS_X86_64
    {"AVX-512", framework::Tier::Wide, ClearDepthsWide},
#endif
};

constexpr framework::Form<FrameClear> kClearFrameForms[] = {
    {"reference", framework::Tier::Reference, ClearPixels},
#if HORIZON_FORMS_I386
    {"string store", framework::Tier::I386, ClearPixelsI386},
#endif
};

}  // namespace

framework::Forms<FrameClear> ClearFrameForms() { return framework::FormsOf(kClearFrameForms); }
framework::Forms<TriangleLoop> TriangleForms() { return framework::FormsOf(kTriangleForms); }
framework::Forms<TrianglePass> TrianglePassForms() { return framework::FormsOf(kTrianglePassForms); }
framework::Forms<DepthClear> ClearZBufferForms() { return framework::FormsOf(kClearZBufferForms); }

void ClearZBuffer() {
  framework::ChosenOf<kClearZBufferForms>()(gArena.ZBuffer);
}

void ClearFrame() {
  framework::ChosenOf<kClearFrameForms>()(gArena.FrameBuffer);
}

void SpanGradients() { GradientsOf(Raster); }

void DrawTriangle(Vertex p0, Vertex p1, Vertex p2) {
  framework::ChosenOf<kTriangleForms>()(p0, p1, p2);
}

void DrawClockwiseTriangles(const int16_t* triangles, int32_t count, const int32_t* projected, const int32_t* uv) {
  framework::ChosenOf<kTrianglePassForms>()(triangles, count, projected, uv);
}

}  // namespace engine3d

// The forms of a hot loop. Every such loop has a reference (the readable loop
// that defines its pixels) and faster forms that must give the same bytes,
// each of one tier: what a build and a CPU need to run it. A loop lists its
// forms in one table; the program runs the chosen one, the loop's test runs
// every form this build and CPU can run against the reference.
//
// The tiers are few and fixed:
//   Reference  the readable loop itself (what a HORIZON_REFERENCE build runs)
//   Portable   plain C++ for CPUs with vector lanes (the compiler's)
//   I386       shaped for the i486 of the DOS program: seven registers, no
//              vector unit. Its C forms run on every build; its inline
//              assembly exists in 32-bit x86 builds only (HORIZON_FORMS_I386)
//   Avx2       x86-64 with AVX2                      } present in x86-64
//   Wide       x86-64 with AVX-512 F, BW, VL, VBMI   } builds only (HORIZON_FORMS_X86_64)
//   Wasm       wasm32 with its 128-bit vector unit (simd128), in its own
//              instructions: texel reads straight into lanes, 16-entry byte
//              tables; present in those builds only (HORIZON_FORMS_WASM)
// The chosen form is the reference in a reference build; otherwise the first
// listed of the first tier in this build's order that this CPU runs: I386,
// Portable on 32-bit x86; Wide, Avx2, Portable on x86-64; Wasm, Portable on
// wasm32 with simd128; Portable elsewhere. Where no tier needs the CPU asked
// (every build but x86-64) the choice is made while compiling.
#pragma once
#include <cstddef>
#include <cstdint>

#if defined(__i386__) && defined(__GNUC__) && !defined(__PIC__)
#define HORIZON_FORMS_I386 1
#else
#define HORIZON_FORMS_I386 0
#endif

#if defined(__x86_64__) && defined(__GNUC__)
#define HORIZON_FORMS_X86_64 1
#include <immintrin.h>
// What a function of the Avx2 or Wide tier is compiled for, whatever the
// build's own flags; it may only run where Runs says so.
#define HORIZON_TARGET_AVX2 [[gnu::target("avx2")]]
#define HORIZON_TARGET_WIDE [[gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi")]]
#define HORIZON_TARGET_WIDE_INLINE [[gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi"), gnu::always_inline]] inline
#else
#define HORIZON_FORMS_X86_64 0
#endif

#if defined(__wasm_simd128__)
#define HORIZON_FORMS_WASM 1
#include <wasm_simd128.h>
#else
#define HORIZON_FORMS_WASM 0
#endif

namespace framework {

// Whether the compiler has vector lanes to give plain loops their width: all
// builds but the i386 of the DOS program. Helpers that several forms share
// take their shape from it.
#if defined(__i386__)
inline constexpr bool kVectorLanes = false;
#else
inline constexpr bool kVectorLanes = true;
#endif

enum class Tier : uint8_t { Reference, Portable, I386, Avx2, Wide, Wasm };

constexpr const char* TierName(Tier tier) {
  switch (tier) {
    case Tier::Reference: return "Reference";
    case Tier::Portable: return "Portable";
    case Tier::I386: return "I386";
    case Tier::Avx2: return "Avx2";
    case Tier::Wide: return "Wide";
    case Tier::Wasm: return "Wasm";
  }
  return "?";
}

#if HORIZON_FORMS_X86_64
namespace cpu {
// This CPU's answers, asked once when the program starts.
bool HasAvx2();
bool HasWide();
}  // namespace cpu
#endif

// Whether this build and this CPU run forms of the tier.
constexpr bool Runs(Tier tier) {
  switch (tier) {
    case Tier::Reference:
    case Tier::Portable:
    case Tier::I386:
      return true;
    case Tier::Avx2:
#if HORIZON_FORMS_X86_64
      return cpu::HasAvx2();
#else
      return false;
#endif
    case Tier::Wide:
#if HORIZON_FORMS_X86_64
      return cpu::HasWide();
#else
      return false;
#endif
    case Tier::Wasm:
      return HORIZON_FORMS_WASM;
  }
  return false;
}

template <class Fn>
struct Form {
  const char* name;
  Tier tier;
  Fn* run;
};

// A loop's table as its users see it.
template <class Fn>
struct Forms {
  const Form<Fn>* first;
  size_t count;
  constexpr const Form<Fn>* begin() const { return first; }
  constexpr const Form<Fn>* end() const { return first + count; }
  // The reference (listed first by every table).
  constexpr Fn* Reference() const { return first[0].run; }
};

template <class Fn, size_t N>
constexpr Forms<Fn> FormsOf(const Form<Fn> (&table)[N]) {
  static_assert(N > 0);
  return {table, N};
}

template <class Fn>
constexpr Fn* Chosen(Forms<Fn> forms) {
#if defined(HORIZON_REFERENCE)
  return forms.Reference();
#else
#if defined(__i386__)
  const Tier preferred[] = {Tier::I386, Tier::Portable};
#elif HORIZON_FORMS_WASM
  const Tier preferred[] = {Tier::Wasm, Tier::Portable};
#else
  const Tier preferred[] = {Tier::Wide, Tier::Avx2, Tier::Portable};
#endif
  for (Tier tier : preferred) {
    if (!Runs(tier)) continue;
    for (const Form<Fn>& form : forms)
      if (form.tier == tier) return form.run;
  }
  return forms.Reference();
#endif
}

// The chosen form of a table (a constexpr array of forms), asked once.
template <const auto& kTable>
auto* ChosenOf() {
  static auto* const run = Chosen(FormsOf(kTable));
  return run;
}

}  // namespace framework

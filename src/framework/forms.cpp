/*
 * Asks the CPU which x86-64 vector tiers it runs, once each at the first call, and keeps the
 * answers.
 */
#include "framework/forms.h"

#if HORIZON_FORMS_X86_64
namespace framework::cpu {

bool HasAvx2() {
  static const bool have = __builtin_cpu_supports("avx2");
  return have;
}

bool HasWide() {
  // HORIZON_TARGET_WIDE compiles for all four, so one missing rules the tier out.
  static const bool have = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi");
  return have;
}

}  // namespace framework::cpu
#endif

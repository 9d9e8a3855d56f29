/*
 * Tests the CPU once, during static initialisation; in builds without the wide loops the answer is
 * constantly false.
 */
#include "parts/wide.h"

namespace parts::wide {

#if HORIZON_PARTS_WIDE
namespace {
const bool kHaveAvx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
}  // namespace
bool Available() { return kHaveAvx512; }
#else
bool Available() { return false; }
#endif

}  // namespace parts::wide

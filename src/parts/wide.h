// The parts' wide loops: AVX-512 forms of the portable ones, bit for bit the
// same, taken where the CPU has the features (x86-64 hosts only; the DOS and
// browser builds have none and run the portable loops).
#pragma once

#if defined(__x86_64__) && defined(__GNUC__)
#define HORIZON_PARTS_WIDE 1
#define HORIZON_PARTS_WIDE_TARGET [[gnu::target("avx512f,avx512bw")]]
#else
#define HORIZON_PARTS_WIDE 0
#endif

namespace parts::wide {

// Whether this CPU has AVX-512 F and BW (checked once, at start-up).
bool Available();

}  // namespace parts::wide

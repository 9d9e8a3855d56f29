# The core's maths built for an i486 (x87 arithmetic) where the compiler can
# link 32-bit programs: tests/hmath_x87_test.cpp compares its digest with the
# native one. Its own options only: no sanitizers, no host flags.
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS "-m32 -march=i486")
set(CMAKE_REQUIRED_LINK_OPTIONS "-m32")
check_cxx_source_compiles("#include <cstdio>\nint main() { std::puts(\"\"); }" HORIZON_CAN_BUILD_I486)
unset(CMAKE_REQUIRED_FLAGS)
unset(CMAKE_REQUIRED_LINK_OPTIONS)
if(HORIZON_TESTS AND HORIZON_CAN_BUILD_I486)
  add_executable(math_digest_i486 tests/x87/math_digest_main.cpp src/math/fdlibm.cpp
    src/precalc/polar_maps.cpp src/parts/flower_table.cpp)
  target_include_directories(math_digest_i486 PRIVATE src tests)
  set_target_properties(math_digest_i486 PROPERTIES
    COMPILE_OPTIONS "-m32;-march=i486;-mfpmath=387;-O2;-fno-math-errno;-ffp-contract=off"
    LINK_OPTIONS "-m32")
endif()

// The program's maths on an x87 at 53-bit precision gives the same bits as the
// native build, over every argument the tables and frames use, and so do the
// map and flower tables built from it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "x87/math_digest.h"

namespace {

TEST(HostFreeMaths, AnI486BuildGivesTheSameBits) {
  const std::filesystem::path program = std::filesystem::path(HORIZON_BUILD_DIR) / "math_digest_i486";
  if (!std::filesystem::exists(program))
    GTEST_SKIP() << "no i486 build: the compiler cannot link -m32 programs (scripts/deps.sh test installs them)";
  FILE* out = popen(program.c_str(), "r");
  ASSERT_NE(out, nullptr);
  char text[64] = {};
  const bool read = std::fgets(text, sizeof text, out) != nullptr;
  ASSERT_EQ(pclose(out), 0);
  ASSERT_TRUE(read);
  char native[64];
  std::snprintf(native, sizeof native, "%016llx %016llx\n", static_cast<unsigned long long>(x87check::MathDigest()),
                static_cast<unsigned long long>(x87check::TableDigest()));
  EXPECT_EQ(std::string(text), std::string(native)) << "maths digest, tables digest: i486 first, native second";
}

}  // namespace

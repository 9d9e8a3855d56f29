// The CRC-32 of the frame logs: the reference against the polynomial's
// catalogue value, and each fast form (zlib's among them) against it over
// the lengths where its loops hand over to each other, from starts off the
// 4-byte grid, and over a whole frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "framework/crc32.h"
#include "support/forms.h"
#if HORIZON_ZLIB_CRC32
#include "host/zlib_crc32.h"
#endif

namespace {

std::vector<uint8_t> Noise(size_t n) {
  std::vector<uint8_t> v(n);
  uint32_t x = 12345;
  for (auto& b : v) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 16);
  return v;
}

const size_t kLengths[] = {0, 1, 3, 4, 7, 8, 9, 15, 16, 17, 36, 63, 67, 68, 131, 132, 1000, 153600};

TEST(Crc32, ReferenceGivesTheCatalogueCheckValueAlsoInPieces) {
  EXPECT_EQ(framework::Crc32("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(framework::Crc32("56789", 5, framework::Crc32("1234", 4)), 0xCBF43926u);
  EXPECT_EQ(framework::Crc32("123456789", 0, 0xCBF43926u), 0xCBF43926u);
}

TEST(Crc32, EveryFormEqualsTheReference) {
  const std::vector<uint8_t> data = Noise(153600 + 8);
  std::vector<uint32_t> wide(framework::kCrc32WideTableBytes / 4);
  const auto check = [&](framework::Crc32Form* crc32) {
    for (size_t start = 0; start < 4; ++start)
      for (size_t n : kLengths)
        EXPECT_EQ(crc32(data.data() + start, n), framework::Crc32(data.data() + start, n))
            << "start " << start << ", " << n << " bytes";
  };
  for (void* tables : {static_cast<void*>(wide.data()), static_cast<void*>(nullptr)}) {
    SCOPED_TRACE(tables ? "16-bit tables given" : "no 16-bit tables");
    framework::UseCrc32WideTables(tables);
    formtest::ForEachForm(framework::Crc32Forms(), check);
  }
#if HORIZON_ZLIB_CRC32
  SCOPED_TRACE("zlib's");
  check(host::ZlibCrc32);
#endif
}

}  // namespace

// HORIZON.EXE's CRC-32 of /LOG (eight bytes a step, from the small or the
// wide tables) against zlib's, over the lengths where its loops hand over
// to each other and from starts off the 4-byte grid, and over a whole frame.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

#include "dos/crc32.h"

namespace {

std::vector<uint8_t> Noise(size_t n) {
  std::vector<uint8_t> v(n);
  uint32_t x = 12345;
  for (auto& b : v) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 16);
  return v;
}

uint32_t Zlib(const uint8_t* p, size_t n) {
  return static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), p, static_cast<uInt>(n)));
}

TEST(DosCrc32, EqualsZlibWithBothTables) {
  const std::vector<uint8_t> data = Noise(153600 + 8);
  std::vector<uint32_t> wide(dos::kWideTableBytes / 4);
  for (void* tables : {static_cast<void*>(nullptr), static_cast<void*>(wide.data()), static_cast<void*>(nullptr)}) {
    dos::UseWideTables(tables);
    for (size_t start = 0; start < 4; ++start)
      for (size_t n : {0, 1, 3, 4, 7, 8, 9, 15, 16, 17, 63, 1000})
        EXPECT_EQ(dos::Crc32(data.data() + start, static_cast<uint32_t>(n)), Zlib(data.data() + start, n))
            << "wide " << (tables != nullptr) << ", start " << start << ", " << n << " bytes";
    EXPECT_EQ(dos::Crc32(data.data(), 153600), Zlib(data.data(), 153600)) << "a whole frame";
  }
  // The check value of the polynomial's catalogue.
  EXPECT_EQ(dos::Crc32("123456789", 9), 0xCBF43926u);
}

}  // namespace

// CRC-32 (the polynomial of zip and PNG, reflected, 0xEDB88320) of a block of
// bytes: the check value of a picture in the frame logs, computed the same way
// by every PC the program runs on (a DOS build has no zlib to ask).
#pragma once
#include <cstddef>
#include <cstdint>

namespace framework {

namespace crc32_detail {
struct Table {
  uint32_t entry[256];
};
constexpr Table MakeTable() {
  Table t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t.entry[i] = c;
  }
  return t;
}
inline constexpr Table kTable = MakeTable();
}  // namespace crc32_detail

inline uint32_t Crc32(const uint8_t* bytes, size_t count, uint32_t crc = 0) {
  crc = ~crc;
  for (size_t i = 0; i < count; ++i) crc = crc32_detail::kTable.entry[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

}  // namespace framework

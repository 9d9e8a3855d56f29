// The appended data archive's fixed layout and directory keystream, shared by
// the native reader (archive.cpp) and HORIZON.EXE's load service.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

inline constexpr char kArchiveMagic[8] = {'Q', 'H', 'Z', 'A', 'R', 'C', '0', '1'};
inline constexpr size_t kArchiveTrailer = 16, kArchiveEntry = 24, kArchiveName = 16;

// XORs the directory bytes with the archive's keystream (its own inverse).
inline void ScrambleDirectory(uint8_t* bytes, size_t n) {
  uint32_t key = 0x51A7C0DEu;
  for (size_t i = 0; i < n; ++i) {
    key = key * 1103515245u + 12345u;
    bytes[i] ^= static_cast<uint8_t>(key >> 16);
  }
}

}  // namespace platform

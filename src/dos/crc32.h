// CRC-32 (polynomial EDB88320h, the zlib and PNG one) for /LOG's check value
// of every frame: eight bytes a step from tables of 256 entries (8 KB), or,
// where the program gives it the memory, from tables indexed by 16 bits
// (1 MB), which take half the instructions.
#pragma once
#include <cstdint>

namespace dos {

uint32_t Crc32(const void* data, uint32_t bytes);

// Bytes the wide tables take.
inline constexpr uint32_t kWideTableBytes = 4 * 65536 * 4;
// Lays the wide tables out in `memory` (kWideTableBytes, 4-byte aligned) and
// uses them from now on; null goes back to the small tables.
void UseWideTables(void* memory);

}  // namespace dos

// CRC-32 (polynomial EDB88320h, the zlib and PNG one), four bytes a step.
#pragma once
#include <cstdint>

namespace dos {

uint32_t Crc32(const void* data, uint32_t bytes);

}  // namespace dos

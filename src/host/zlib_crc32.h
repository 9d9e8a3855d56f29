// zlib's CRC-32 as a form of framework::Crc32: it folds several bytes a step,
// at twice the speed of the core's fastest form on a PC of today, which keeps a
// logged run as fast as the show. In the builds that define HORIZON_ZLIB_CRC32
// (the native ones; the browser's and the i486 test build have no zlib).
#pragma once
#include <cstddef>
#include <cstdint>

namespace host {

uint32_t ZlibCrc32(const void* data, size_t bytes);

}  // namespace host

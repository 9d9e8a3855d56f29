// Reads an XM module (FastTracker 2, format version 1.04).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "xm/xm_module.h"

namespace xm {

// Parses the whole file. On failure returns false and `error` says what is
// wrong and where, in words for a console line; `out` is then unspecified.
bool ReadXm(const uint8_t* data, size_t size, Module& out, std::string& error);

}  // namespace xm

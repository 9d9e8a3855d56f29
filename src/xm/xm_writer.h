// Writes an XM module (format version 1.04) as FastTracker 2 lays it out:
// packed patterns, delta-coded sample data.
#pragma once
#include <cstdint>
#include <vector>

#include "xm/xm_module.h"

namespace xm {

std::vector<uint8_t> WriteXm(const Module& m);

}  // namespace xm

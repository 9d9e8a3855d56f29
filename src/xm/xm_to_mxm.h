// An XM file into an MXM module as `mxmtool convert` makes it, for mxmtool
// and the page alike: read, held to the card's memory (refused, or fitted to
// it when asked), written, and summed up in the converter's words.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace xm {

struct Conversion {
  std::vector<uint8_t> mxm;
  // "8 channels, 12 positions, ..., linear pitch", then a "fitted: ..." line
  // for every change the fitting made, then the converter's report; lines end in '\n'.
  std::string summary;
  std::string error;          // why the module was refused
  bool fitWouldHelp = false;  // refused only for the card's memory: the fitting may make it fit
};

// Converts the XM file in `data`. With `fit`, samples the card's `memory`
// cannot hold are reduced until they fit; without it such a module is
// refused. `headroomDb` as WriteMxm takes it.
bool ConvertXm(const uint8_t* data, size_t size, bool fit, uint64_t memory, double headroomDb, Conversion& c);

}  // namespace xm

// libFuzzer target: the XM reader and, for what it accepts, the MXM writer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "xm/mxm_writer.h"
#include "xm/xm_reader.h"
#include "xm/xm_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  xm::Module m;
  std::string error;
  if (!xm::ReadXm(data, size, m, error)) return 0;
  std::vector<uint8_t> mxm;
  xm::ConvertReport report;
  xm::WriteMxm(m, mxm, report, error);
  // What was read writes back and reads again.
  const std::vector<uint8_t> again = xm::WriteXm(m);
  xm::Module m2;
  if (!xm::ReadXm(again.data(), again.size(), m2, error)) __builtin_trap();
  return 0;
}

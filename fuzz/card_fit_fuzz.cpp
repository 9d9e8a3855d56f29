// libFuzzer target: mxmtool convert --fit. The input is one control byte and
// an XM file. The card memory the samples are fitted to is a share of what
// they need (byte 0 / 256 of it; 255 stands for the real cards, 256 KB), so
// that small inputs reach every reduction. What FitToCard accepts must then
// fit, convert, and pass the player's check of a module file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "music/music.h"
#include "xm/card_fit.h"
#include "xm/mxm_writer.h"
#include "xm/xm_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  xm::Module m;
  std::string error;
  if (!xm::ReadXm(data + 1, size - 1, m, error)) return 0;
  const xm::CardLayout before = xm::LayOutSamples(m);
  const uint64_t memory = data[0] == 255 ? 256u << 10 : before.Bytes() * data[0] / 256;
  if (!before.Fits(memory)) {
    std::vector<std::string> changes;
    if (!xm::FitToCard(m, memory, changes, error)) return 0;
    if (!xm::LayOutSamples(m).Fits(memory)) __builtin_trap();  // said it fitted
  }
  std::vector<uint8_t> mxm;
  xm::ConvertReport report;
  if (!xm::WriteMxm(m, mxm, report, error)) return 0;
  char why[music::kWhyBytes];
  if (!music::CheckModule(mxm.data(), static_cast<uint32_t>(mxm.size()), why, sizeof why)) __builtin_trap();
  return 0;
}

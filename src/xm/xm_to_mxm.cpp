/*
 * Runs a module through read, fit check, write and summary, stopping at the first step that fails
 * with the reason in c.error. The module is parsed into a local, so fitting alters that copy and
 * leaves the caller's bytes alone. The summary is built only once the writing has succeeded.
 */
#include "xm/xm_to_mxm.h"

#include <cstdio>

#include "xm/card_fit.h"
#include "xm/mxm_writer.h"
#include "xm/xm_reader.h"

namespace xm {

bool ConvertXm(const uint8_t* data, size_t size, bool fit, uint64_t memory, double headroomDb, Conversion& c) {
  c = Conversion();
  Module module;
  if (!ReadXm(data, size, module, c.error)) return false;
  std::vector<std::string> fitted;
  if (const CardLayout layout = LayOutSamples(module); !layout.Fits(memory)) {
    if (!fit) {
      // longInstrument is negative when no single sample is too long and only the total is.
      // Instruments are named from 1 and samples from 0, so index 0 reads "instrument 1".
      c.error = layout.longInstrument >= 0
                    ? "instrument " + std::to_string(layout.longInstrument + 1) + " sample " +
                          std::to_string(layout.longSample) + ": a 16-bit sample of " +
                          std::to_string(layout.longPoints) + " points does not fit one 256 KB bank of the card"
                    : "the samples need " + std::to_string(layout.Bytes()) + " bytes, more than the card's " +
                          std::to_string(memory / 1024) + " KB";
      c.error += " (--fit reduces the samples until they fit)";
      c.fitWouldHelp = true;
      return false;
    }
    if (!FitToCard(module, memory, fitted, c.error)) return false;
  }
  ConvertReport report;
  if (!WriteMxm(module, c.mxm, report, c.error, headroomDb)) {
    // A failed write may leave bytes behind; a refused conversion hands back none.
    c.mxm.clear();
    return false;
  }
  char line[200];
  std::snprintf(line, sizeof line, "%u channels, %u positions, %u patterns, %zu instruments, %u samples, %s pitch\n",
                module.channels, module.songLength, report.patterns, module.instruments.size(), report.samples,
                (module.flags & Module::kLinear) ? "linear" : "period");
  c.summary = line;
  for (const std::string& change : fitted) c.summary += "fitted: " + change + "\n";
  c.summary += FormatReport(report, memory);
  return true;
}

}  // namespace xm

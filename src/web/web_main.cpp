// The page's entry points: the show (web_run, resumable across the browser's
// event loop), the keyboard (web_key) and the XM converter (web_convert_xm),
// the same converter as `mxmtool convert`.
#include <emscripten.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "host/options.h"
#include "host/run.h"
#include "web/web_host.h"
#include "xm/mxm_writer.h"
#include "xm/xm_reader.h"

namespace {
std::string gConvertMessage;
}  // namespace

extern "C" {

// Runs the show from the data files in `dataDir` (module.mxm, ball.raw) in the
// page's file system; returns its exit code. Called again for another run.
EMSCRIPTEN_KEEPALIVE int web_run(const char* dataDir) {
  host::Options o;
  o.dataDir = dataDir;
  return host::RunDemo(o);
}

EMSCRIPTEN_KEEPALIVE void web_key(int scan, int down) { host::WebKey(static_cast<uint8_t>(scan), down != 0); }

// Converts the XM module in `data` into `outPath`. 0: converted, the message
// is the converter's summary; 1: refused, the message says why. Nothing is
// written for a refused module.
EMSCRIPTEN_KEEPALIVE int web_convert_xm(const uint8_t* data, size_t size, const char* outPath) {
  xm::Module module;
  std::string error;
  std::vector<uint8_t> mxm;
  xm::ConvertReport report;
  if (!xm::ReadXm(data, size, module, error) || !xm::WriteMxm(module, mxm, report, error, xm::kHeadroomDb)) {
    gConvertMessage = error;
    return 1;
  }
  std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(mxm.data()), static_cast<std::streamsize>(mxm.size()));
  out.close();
  if (!out) {
    std::remove(outPath);
    gConvertMessage = std::string("cannot write ") + outPath;
    return 1;
  }
  char line[200];
  std::snprintf(line, sizeof line, "%u channels, %u positions, %u patterns, %zu instruments, %u samples, %s pitch\n",
                module.channels, module.songLength, report.patterns, module.instruments.size(), report.samples,
                (module.flags & xm::Module::kLinear) ? "linear" : "period");
  gConvertMessage = line + xm::FormatReport(report);
  return 0;
}

EMSCRIPTEN_KEEPALIVE const char* web_convert_message() { return gConvertMessage.c_str(); }

}  // extern "C"

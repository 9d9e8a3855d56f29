// The page's entry points: the show (web_run, resumable across the browser's
// event loop), the keyboard (web_key) and the XM converter (web_convert_xm),
// the same converter as `mxmtool convert`.
#include <emscripten.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "host/options.h"
#include "host/run.h"
#include "web/web_host.h"
#include "xm/mxm_writer.h"
#include "xm/xm_to_mxm.h"

namespace {
std::string gConvertMessage;
}  // namespace

extern "C" {

// Runs the show from the data files in `dataDir` (module.mxm, ball.raw) in the
// page's file system; returns its exit code. Called again for another run.
// `logFrames`: the page keeps the frame log (the lines of --log-frames).
EMSCRIPTEN_KEEPALIVE int web_run(const char* dataDir, int logFrames) {
  host::Options o;
  o.dataDir = dataDir;
  host::WebLogFrames(logFrames != 0);
  return host::RunDemo(o);
}

EMSCRIPTEN_KEEPALIVE void web_key(int scan, int down) { host::WebKey(static_cast<uint8_t>(scan), down != 0); }

// Converts the XM module in `data` into /song/module.mxm, the song of the
// next run, as `mxmtool convert` (with `fit`: `mxmtool convert --fit`) does.
// 0: converted, the message is the converter's summary; 1: refused, the
// message says why; 2: refused for the card's memory alone, the fitting may
// take it. Nothing is written for a refused module. Called from the page at
// any moment, a running show's waits included: it never waits itself.
EMSCRIPTEN_KEEPALIVE int web_convert_xm(const uint8_t* data, size_t size, int fit) {
  const char* outPath = "/song/module.mxm";
  xm::Conversion c;
  if (!xm::ConvertXm(data, size, fit != 0, xm::kCardMemory, xm::kHeadroomDb, c)) {
    gConvertMessage = c.error;
    return c.fitWouldHelp ? 2 : 1;
  }
  std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(c.mxm.data()), static_cast<std::streamsize>(c.mxm.size()));
  out.close();
  if (!out) {
    std::remove(outPath);
    gConvertMessage = std::string("cannot write ") + outPath;
    return 1;
  }
  gConvertMessage = c.summary;
  return 0;
}

EMSCRIPTEN_KEEPALIVE const char* web_convert_message() { return gConvertMessage.c_str(); }

}  // extern "C"

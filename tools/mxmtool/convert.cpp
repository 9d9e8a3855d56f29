// mxmtool convert IN.xm OUT.mxm: an XM module into the player's format.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "command.h"
#include "xm/mxm_writer.h"
#include "xm/xm_reader.h"

namespace {

int Convert(int argc, char** argv) {
  bool quiet = false;
  std::vector<const char*> files;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      std::printf(
          "usage: mxmtool convert [--quiet] IN.xm OUT.mxm\n\n"
          "Converts an XM module (FastTracker 2 format 1.04) into an MXM module for the\n"
          "demo's player. Effects the player does not play are left out and listed, with\n"
          "their count and first order, row and channel. A module that does not fit the\n"
          "player (more than 32 channels or 128 instruments, samples beyond the card's\n"
          "1 MB) or a damaged XM file is refused and no output is written.\n");
      return 0;
    }
    if (!std::strcmp(argv[i], "--quiet") || !std::strcmp(argv[i], "-q"))
      quiet = true;
    else
      files.push_back(argv[i]);
  }
  if (files.size() != 2) {
    std::fprintf(stderr, "usage: mxmtool convert [--quiet] IN.xm OUT.mxm\n");
    return 2;
  }
  const std::string in = files[0], out = files[1];
  std::ifstream f(in, std::ios::binary);
  if (!f) {
    std::fprintf(stderr, "mxmtool convert: cannot read %s\n", in.c_str());
    return 1;
  }
  const std::vector<uint8_t> data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  xm::Module module;
  std::string error;
  if (!xm::ReadXm(data.data(), data.size(), module, error)) {
    std::fprintf(stderr, "mxmtool convert: %s: %s\n", in.c_str(), error.c_str());
    return 1;
  }
  std::vector<uint8_t> mxm;
  xm::ConvertReport report;
  if (!xm::WriteMxm(module, mxm, report, error)) {
    std::fprintf(stderr, "mxmtool convert: %s: %s\n", in.c_str(), error.c_str());
    return 1;
  }
  // Written under a temporary name and renamed when complete, so that a
  // failed run leaves no partial module behind.
  const std::string temp = out + ".part";
  {
    std::ofstream o(temp, std::ios::binary | std::ios::trunc);
    o.write(reinterpret_cast<const char*>(mxm.data()), static_cast<std::streamsize>(mxm.size()));
    o.close();
    if (!o) {
      std::remove(temp.c_str());
      std::fprintf(stderr, "mxmtool convert: cannot write %s\n", out.c_str());
      return 1;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, out, ec);
  if (ec) {
    std::remove(temp.c_str());
    std::fprintf(stderr, "mxmtool convert: cannot write %s: %s\n", out.c_str(), ec.message().c_str());
    return 1;
  }
  if (!quiet) {
    std::printf("%s: %u channels, %u positions, %u patterns, %zu instruments, %u samples, %s pitch\n",
                out.c_str(), module.channels, module.songLength, report.patterns, module.instruments.size(),
                report.samples, (module.flags & xm::Module::kLinear) ? "linear" : "period");
    std::fputs(xm::FormatReport(report).c_str(), stdout);
  }
  return 0;
}

const mxmtool::Register reg({"convert", "convert IN.xm OUT.mxm", "convert an XM module into an MXM module", Convert});

}  // namespace

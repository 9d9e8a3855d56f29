// mxmtool convert IN.xm OUT.mxm: an XM module into the player's format.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "command.h"
#include "host/interrupt.h"
#include "platform/host/files.h"
#include "xm/mxm_writer.h"
#include "xm/xm_to_mxm.h"

namespace {

// Parses the options and two file names, then checks, reads, converts, reports and writes in that
// order. The converted module stays in memory until the summary has been printed, so a run that
// returns before that has not begun to write OUT.mxm. Usage and output errors give exit code 2,
// input and conversion errors 1. The object at the end puts Convert into the command list, where
// main() finds it by name.
constexpr const char* kUsage =
    "usage: mxmtool convert [--quiet] [--fit] [--gus-memory KB] [--headroom DB] IN.xm OUT.mxm\n";

int Convert(int argc, char** argv) {
  bool quiet = false, fit = false;
  uint64_t memory = xm::kCardMemory;
  double headroom = xm::kHeadroomDb;
  std::vector<const char*> files;
  // Options and file names may be mixed in any order. Whatever matches no option counts as a file
  // name, so "--foo a.xm b.mxm" yields three names and ends in the usage message below.
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      std::printf(
          "%s\n"
          "Converts an XM module (FastTracker 2 format 1.04) into an MXM module for the\n"
          "demo's player. Effects the player does not play are left out and listed, with\n"
          "their count and first order, row and channel. A module that does not fit the\n"
          "player (more than 32 channels or 128 instruments, samples beyond the card's\n"
          "memory, a 16-bit sample longer than a 256 KB bank) or a damaged XM file is\n"
          "refused and no output is written. OUT.mxm is a regular file or a new name (not\n"
          "a device, a pipe, a link or IN.xm itself), written whole and then renamed.\n\n"
          "  --fit             make the samples fit the card: 16-bit samples to 8-bit while\n"
          "                    that is enough, then the largest at half their rate (an\n"
          "                    octave lower relative note, so the pitch stays; loops and\n"
          "                    sample offsets halved); every change is listed\n"
          "  --gus-memory KB   the card's memory to fit: 256, 512 or 1024 (default)\n"
          "  --headroom DB     how far below the card's full scale XM's full volume lies,\n"
          "                    0 to 24 (default 6, a little below xmp's level; the card adds\n"
          "                    its voices unattenuated); 0 keeps the levels of a song made\n"
          "                    for the card\n"
          "  --quiet           print nothing but errors\n\n%s",
          kUsage, mxmtool::kExitCodesHelp);
      return 0;
    }
    if (!std::strcmp(argv[i], "--quiet") || !std::strcmp(argv[i], "-q")) {
      quiet = true;
    } else if (!std::strcmp(argv[i], "--fit")) {
      fit = true;
    } else if (!std::strcmp(argv[i], "--gus-memory")) {
      // A missing value becomes "", which matches none of the three sizes and so gets the same
      // message as a wrong one.
      const char* kb = i + 1 < argc ? argv[++i] : "";
      if (std::strcmp(kb, "256") && std::strcmp(kb, "512") && std::strcmp(kb, "1024")) {
        std::fprintf(stderr, "mxmtool convert: --gus-memory takes 256, 512 or 1024 (KB)\n");
        return 2;
      }
      // The text is one of three known numbers by now, so the parse cannot fail; "512" gives
      // 524288 bytes.
      memory = std::strtoull(kb, nullptr, 10) * 1024;
    } else if (!std::strcmp(argv[i], "--headroom")) {
      const char* db = i + 1 < argc ? argv[++i] : "";
      char* end = nullptr;
      headroom = std::strtod(db, &end);
      // An empty value needs its own test because strtod then leaves *end at the terminator, as
      // after a good number. *end catches trailing text such as "6dB". The range is tested in
      // negated form so that "nan", which strtod accepts, is refused too.
      if (!*db || *end || !(headroom >= 0 && headroom <= xm::kMaxHeadroomDb)) {
        std::fprintf(stderr, "mxmtool convert: --headroom takes 0 to 24 (dB)\n");
        return 2;
      }
    } else {
      files.push_back(argv[i]);
    }
  }
  if (files.size() != 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string in = files[0], out = files[1];
  if (!mxmtool::CheckOutput("convert", out, "OUT.mxm", in)) return mxmtool::kExitUsage;
  std::vector<uint8_t> data;
  if (!mxmtool::ReadInput("convert", in, data)) return mxmtool::kExitInput;
  xm::Conversion c;
  if (!xm::ConvertXm(data.data(), data.size(), fit, memory, headroom, c)) {
    std::fprintf(stderr, "mxmtool convert: %s: %s\n", in.c_str(), c.error.c_str());
    return 1;
  }
  // A reference, not a copy: c has to live until the file is written.
  const std::vector<uint8_t>& mxm = c.mxm;
  // The summary first: when it cannot be written (a closed pipe, a full
  // disk) the run failed, and the module is not kept.
  if (!quiet) {
    std::signal(SIGPIPE, SIG_IGN);  // a closed pipe shows as a failed write
    const std::string line = out + ": " + c.summary;
    host::WriteStdout("mxmtool convert", line.data(), line.size());
    if (host::Interrupted()) return host::InterruptedExitCode();
  }
  // Written under a temporary name and renamed when complete, so that a
  // failed run leaves no partial module behind.
  if (std::string why; !platform::WriteWholeFile(out, mxm.data(), mxm.size(), why)) {
    std::fprintf(stderr, "mxmtool convert: cannot write %s: %s\n", out.c_str(), why.c_str());
    return mxmtool::kExitUsage;
  }
  return 0;
}

// The constructor runs during static initialisation, so the command is listed before main()
// searches for it.
const mxmtool::Register reg({"convert", "convert IN.xm OUT.mxm", "convert an XM module into an MXM module", Convert});

}  // namespace

// libFuzzer target: horizon's command line. The input is the arguments,
// separated by zero bytes. The program's own main (src/host/main.cpp,
// compiled here as HorizonMain) parses them; where it would run the show, the
// run is replaced by a check of what was parsed: each number given once is
// the number written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/options.h"
#include "host/run.h"

int HorizonMain(int argc, char** argv);

namespace {

std::vector<std::string> gArgs;

// The text of an option given once, as "--name VALUE" or "--name=VALUE".
bool GivenOnce(const std::string& name, std::string& text) {
  int found = 0;
  for (size_t i = 1; i < gArgs.size(); ++i) {
    if (gArgs[i] == name && i + 1 < gArgs.size()) {
      text = gArgs[++i];
      ++found;
    } else if (gArgs[i].rfind(name + "=", 0) == 0) {
      text = gArgs[i].substr(name.size() + 1);
      ++found;
    } else if (gArgs[i] == name) {
      ++found;
    }
  }
  return found == 1;
}

void CheckNumber(const std::string& name, double parsed) {
  std::string text;
  if (!GivenOnce(name, text)) return;
  char* end = nullptr;
  const double written = std::strtod(text.c_str(), &end);
  if (*end != 0 || written != parsed) __builtin_trap();
}

}  // namespace

namespace host {

int RunDemo(const Options& o) {
  CheckNumber("--escape-at", o.escapeAt);
  CheckNumber("--frame-cost", o.frameCostMs);
  CheckNumber("--memory", o.memoryMb);
  CheckNumber("--record-quality", o.recordQuality);
  CheckNumber("--gus-memory", o.gusMemoryKb);
  return 0;
}

}  // namespace host

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  gArgs.assign(1, "horizon");
  std::string arg;
  for (size_t i = 0; i <= size; ++i) {
    if (i == size || data[i] == 0) {
      gArgs.push_back(arg);
      arg.clear();
    } else {
      arg += static_cast<char>(data[i]);
    }
  }
  std::vector<char*> argv;
  for (std::string& a : gArgs) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int code = HorizonMain(static_cast<int>(gArgs.size()), argv.data());
  if (code != 0 && code != 2) __builtin_trap();  // a parse ends the program with 0 or the usage code
  return 0;
}

// mxmtool's sub-commands register themselves here; main() dispatches on the first argument.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace mxmtool {

struct Command {
  std::string name;
  std::string usage;    // one line: "info FILE"
  std::string summary;  // one line: what it does
  std::function<int(int argc, char** argv)> run;  // argv[0] is the sub-command's name
};

std::vector<Command>& Commands();

struct Register {
  explicit Register(Command c) { Commands().push_back(std::move(c)); }
};

}  // namespace mxmtool

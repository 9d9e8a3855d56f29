// Runs a program the way a user does from a shell, keeping its standard
// output and its standard error apart.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testrun {

struct CommandRun {
  int code = -1;  // the exit code (-1 when the program did not exit by itself)
  std::string out, err;
};

// `command` is a shell command line made of fixed words and quoted test paths.
inline CommandRun RunCommand(const std::string& command) {
  static int serial = 0;
  const std::filesystem::path errFile = std::filesystem::temp_directory_path() /
                                        ("run-command-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
  CommandRun r;
  if (FILE* p = popen((command + " 2>'" + errFile.string() + "'").c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::ifstream e(errFile);
  std::stringstream ss;
  ss << e.rdbuf();
  r.err = ss.str();
  std::filesystem::remove(errFile);
  return r;
}

// Single quotes for the shell.
inline std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace testrun

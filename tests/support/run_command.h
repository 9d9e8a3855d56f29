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
#include <vector>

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

// Runs `argv` with its descriptor `fd` (stdout or stderr) into a pipe whose
// reader leaves after the first bytes, as `| head -1` does. The exit code, or
// -1 when the program ended by a signal or wrote nothing.
inline int RunIntoAClosingPipe(const std::vector<std::string>& argv, int fd) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    close(fds[0]);
    dup2(fds[1], fd);
    execv(args[0], args.data());
    _exit(127);
  }
  close(fds[1]);
  char first[16];
  const bool wrote = read(fds[0], first, sizeof first) > 0;
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return wrote && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Single quotes for the shell.
inline std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace testrun

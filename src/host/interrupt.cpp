#include "host/interrupt.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace host {

namespace {

volatile std::sig_atomic_t gSignal = 0;
bool gStdoutFailed = false;

void OnSignal(int sig) {
  if (!gSignal) gSignal = sig;
}

void StdoutFailed(const char* program, int error) {
  if (gStdoutFailed) return;
  gStdoutFailed = true;
  // A closed pipe is the same end whether SIGPIPE was caught or ignored (the recorder ignores it).
  if (error == EPIPE && !gSignal) gSignal = SIGPIPE;
  if (error != EPIPE) std::fprintf(stderr, "%s: cannot write standard output: %s\n", program, std::strerror(error));
}

}  // namespace

void HoldStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    const int null = open("/dev/null", O_RDONLY);  // the lowest free number: fd itself
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
}

void CatchInterrupts() {
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND;  // the second one is not caught
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  sa.sa_flags = 0;  // the pipe stays closed: every later write raises it again
  sigaction(SIGPIPE, &sa, nullptr);
}

int Interrupted() { return gSignal ? gSignal : gStdoutFailed ? 1 : 0; }

int InterruptedExitCode() { return gSignal ? 128 + gSignal : 2; }

void WriteStdout(const char* program, const void* data, size_t bytes) {
  if (gStdoutFailed) return;
  errno = 0;
  if (std::fwrite(data, 1, bytes, stdout) != bytes || std::fflush(stdout) != 0)
    StdoutFailed(program, errno ? errno : EIO);
}

int FinishStdout(const char* program, int code) {
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) StdoutFailed(program, errno ? errno : EIO);
  if (!gStdoutFailed) return code;
  return gSignal ? 128 + gSignal : 2;
}

}  // namespace host

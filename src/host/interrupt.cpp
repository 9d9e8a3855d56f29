/*
 * The handler stores the signal's number in one flag, and the two readers below poll it.
 */
#include "host/interrupt.h"

#include <csignal>

namespace host {

namespace {

volatile std::sig_atomic_t gSignal = 0;

void OnSignal(int sig) { gSignal = sig; }

}  // namespace

void CatchInterrupts() {
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND;  // the second one is not caught
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

int Interrupted() { return gSignal; }

// Gives 128 while no signal has arrived, so check Interrupted first.
int InterruptedExitCode() { return 128 + gSignal; }

}  // namespace host

// The signal handler's state is global, as a handler's must be: the pipe that
// wakes the loop, whether the end was asked for, and the timer that ends the
// process should the loop not get there.
#include "forms/termination.h"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "forms/fatal.h"

namespace forms {
namespace {

int wakeRead = -1;
int wakeWrite = -1;
volatile std::sig_atomic_t asked = 0;
timer_t graceTimer{};
bool graceTimerMade = false;

void OnTermination(int) {
  const int saved = errno;
  asked = 1;
  Wake();
  if (graceTimerMade) {
    const itimerspec grace{{0, 0}, {0, 400'000'000}};
    timer_settime(graceTimer, 0, &grace, nullptr);
  }
  errno = saved;
}

void OnGraceOver(int) {
  _exit(0);
}

}  // namespace

int WakeFd() {
  if (wakeRead < 0) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
      Die("cannot start the event loop",
          "no pipe for its wake-up could be made: %s (too many open files?)", std::strerror(errno));
    }
    wakeRead = ends[0];
    wakeWrite = ends[1];
  }
  return wakeRead;
}

void Wake() {
  if (wakeWrite < 0) return;
  const char byte = 1;
  // A full pipe already holds a wake-up.
  [[maybe_unused]] const ssize_t written = write(wakeWrite, &byte, 1);
}

void DrainWakes() {
  char drained[64];
  while (wakeRead >= 0 && read(wakeRead, drained, sizeof drained) > 0) {
  }
}

void CatchTermination() {
  WakeFd();
  sigevent expiry{};
  expiry.sigev_notify = SIGEV_SIGNAL;
  expiry.sigev_signo = SIGALRM;
  graceTimerMade = timer_create(CLOCK_MONOTONIC, &expiry, &graceTimer) == 0;
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = OnGraceOver;
  sigaction(SIGALRM, &action, nullptr);
  action.sa_handler = OnTermination;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

bool TerminationAsked() {
  return asked != 0;
}

}  // namespace forms

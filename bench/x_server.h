// An Xvfb of the benchmark's own, on a display number it chooses itself, for
// as long as the object lives. DISPLAY names it from then on.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace bench {

class XServer {
 public:
  explicit XServer(const std::string& screen) {
    int fds[2];
    if (pipe(fds) != 0) Fail("pipe");
    pid_ = fork();
    if (pid_ < 0) Fail("fork");
    if (pid_ == 0) {
      // The server goes with the benchmark, however that ends.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      // -noreset: the server would reset each time the program under test
      // leaves it, and the next run, connecting during that reset, would
      // find no display.
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
             "tcp", "-noreset", static_cast<char*>(nullptr));
      std::perror("Xvfb");
      _exit(127);
    }
    close(fds[1]);
    // Xvfb writes the number once it accepts connections.
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) Fail("Xvfb did not start");
    display_ = ":" + number;
    setenv("DISPLAY", display_.c_str(), 1);
  }
  ~XServer() {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  const std::string& Display() const { return display_; }

 private:
  [[noreturn]] static void Fail(const char* why) {
    std::fprintf(stderr, "bench: cannot start Xvfb: %s\n", why);
    std::exit(1);
  }

  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace bench

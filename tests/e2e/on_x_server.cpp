// Runs a command on a private X server of the harness's, for scripts that
// start several programs on one display (the benchmarks of start-up):
//   mindpeek_on_x_server [--screen WIDTHxHEIGHTxDEPTH] [--dpi DPI] -- COMMAND [ARGS...]
// The server is Xvfb of that screen (1920x1080x24 by default) with a white
// root; with --dpi its desktop names that DPI (192 is scale 2). COMMAND runs
// with DISPLAY and MINDPEEK_X_SERVER naming the server, its output its own;
// the server ends with it, and its exit status is the command's.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "tests/support/session.h"

namespace {

pid_t command = -1;

// An interrupt or a request to stop is passed on to the command, which ends,
// so that the server is stopped too.
void PassOn(int which) {
  if (command > 0) kill(command, which);
}

int Usage(const char* self) {
  std::fprintf(stderr, "usage: %s [--screen WIDTHxHEIGHTxDEPTH] [--dpi DPI] -- COMMAND [ARGS...]\n",
               self);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  e2e::ServerOptions options;
  options.width = 1920;
  options.height = 1080;
  int i = 1;
  for (; i < argc && std::string(argv[i]) != "--"; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) return Usage(argv[0]);
    const char* value = argv[++i];
    if (option == "--screen") {
      if (std::sscanf(value, "%dx%dx%d", &options.width, &options.height, &options.depth) != 3) {
        return Usage(argv[0]);
      }
    } else if (option == "--dpi") {
      options.dpi = std::atoi(value);
    } else {
      return Usage(argv[0]);
    }
  }
  if (i + 1 >= argc) return Usage(argv[0]);
  char** words = argv + i + 1;
  try {
    const e2e::XServer server(options);
    const e2e::DesktopDpi dpi(server.Name(), options.dpi);
    setenv("DISPLAY", server.Name().c_str(), 1);
    setenv("MINDPEEK_X_SERVER", server.Name().c_str(), 1);
    std::vector<std::string> line;
    for (char** word = words; *word; ++word) line.emplace_back(*word);
    command = e2e::Spawn(
        line, e2e::SpawnOptions{.in = e2e::kInherit, .out = e2e::kInherit, .err = e2e::kInherit});
    for (const int which : {SIGINT, SIGTERM, SIGHUP}) signal(which, PassOn);
    int status = 0;
    while (waitpid(command, &status, 0) < 0) {
      if (errno != EINTR) throw std::runtime_error("lost the command");
    }
    return e2e::ExitStatus(status);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mindpeek_on_x_server: %s\n", e.what());
    return 1;
  }
}

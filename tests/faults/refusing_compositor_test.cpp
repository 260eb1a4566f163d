// A Wayland compositor that lacks what the window needs: one line, status 1,
// before any window. The compositor is the test's own (libwayland-server, on
// a thread), offering only the globals the row names.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <wayland-server.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "tests/faults/faults.h"
#include "tests/support/printing.h"
#include "tests/support/session.h"
#include "tests/support/temp_dir.h"
#include "xdg-shell-client-protocol.h"

namespace e2e {
namespace {

// Rows of the tables print by their names.
using testing_support::PrintTo;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Each row switches off exactly one of the three globals and keeps the other two, so a refusal can
// only be about the one in `missing`: NoShell offers wl_compositor and wl_shm, and the line must
// name xdg_wm_base.
struct GlobalsCase {
  const char* name;
  bool compositor;
  bool shm;
  bool shell;
  const char* missing;  // what the line must name
};

// The display belongs to the constructing thread until `thread_` starts, then to the event loop on
// that thread, and again to the destructor once the thread is joined.
class Compositor {
 public:
  Compositor(const GlobalsCase& c, const fs::path& socket) : display_(wl_display_create()) {
    // The socket is handed over already listening, so it can lie in the test's own directory;
    // wl_display_add_socket would place it under XDG_RUNTIME_DIR.
    if (wl_display_add_socket_fd(display_, Listen(socket)) != 0) {
      throw std::runtime_error("the test's compositor has no socket");
    }
    // Each global binds to a resource without requests: the program ends
    // before it would send one.
    const auto bind = [](wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
      // `data` is the interface given to wl_global_create below, which lets one function bind all
      // three kinds of global.
      wl_resource_create(client, static_cast<const wl_interface*>(data), static_cast<int>(version),
                         id);
    };
    const wl_interface* offered[] = {c.compositor ? &wl_compositor_interface : nullptr,
                                     c.shm ? &wl_shm_interface : nullptr,
                                     c.shell ? &xdg_wm_base_interface : nullptr};
    for (const wl_interface* interface : offered) {
      if (interface) {
        wl_global_create(display_, interface, 1, const_cast<wl_interface*>(interface), bind);
      }
    }
    // Started last: the globals are all in place before the loop serves a client, so the first
    // registry listing is complete, and no lock is needed.
    thread_ = std::thread([this] { wl_display_run(display_); });
  }
  ~Compositor() {
    // The order matters: the loop is told to end, the join waits until it has, and only then is
    // the display freed that the loop was using.
    wl_display_terminate(display_);
    thread_.join();
    wl_display_destroy(display_);
  }
  // The running thread holds `this`, and the display must be destroyed once only, so there is no
  // copying.
  Compositor(const Compositor&) = delete;
  Compositor& operator=(const Compositor&) = delete;

 private:
  static int Listen(const fs::path& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    // Once listen succeeds, a client's connect is queued by the kernel, even if the loop's thread
    // has not yet begun to run.
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, 8) != 0) {
      throw std::runtime_error("cannot listen on " + path.string());
    }
    return fd;
  }
  wl_display* display_;
  std::thread thread_;
};

class RefusingCompositor : public testing::TestWithParam<GlobalsCase> {};

TEST_P(RefusingCompositor, EndsWithOneLineNamingWhatIsMissing) {
  const GlobalsCase& c = GetParam();
  if (AnotherProgramUnderTest()) GTEST_SKIP() << "the desktop build's own Wayland window";
  TempDir dir("mindpeek-compositor");
  const fs::path socket = dir.Path() / "wayland-test";
  // Declared after the directory and before the program, so that on leaving the test the program
  // goes first, then the compositor, then the directory with the socket.
  Compositor compositor(c, socket);
  // WAYLAND_DISPLAY is an absolute path, which libwayland-client takes as it is. DISPLAY and
  // SDL_VIDEODRIVER are removed so that neither an inherited X display nor a forced driver leads
  // the program elsewhere.
  Program program("env -u DISPLAY -u SDL_VIDEODRIVER WAYLAND_DISPLAY=" + socket.string() + " " +
                      LaunchCommand(),
                  UnusedDisplay());
  const std::optional<int> status = program.WaitExit(2000ms);
  ASSERT_TRUE(status) << "still running after two seconds; stderr: " << program.Stderr();
  EXPECT_EQ(*status, 1);
  ExpectOneClearLine(program.Stderr(), c.missing);
}

INSTANTIATE_TEST_SUITE_P(Faults, RefusingCompositor,
                         testing::Values(GlobalsCase{"NoShell", true, true, false, "xdg_wm_base"},
                                         GlobalsCase{"NoSharedMemory", true, false, true, "wl_shm"},
                                         GlobalsCase{"NoCompositor", false, true, true,
                                                     "wl_compositor"}),
                         testing_support::CaseName());

}  // namespace
}  // namespace e2e

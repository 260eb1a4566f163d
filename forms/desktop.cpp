// Which route the trick takes on a Linux desktop.
#include "forms/desktop.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "forms/fatal.h"
#include "forms/sdl/sdl_backend.h"
#include "forms/wayland/wayland_backend.h"

namespace forms {
namespace {

template <typename Route>
class On final : public Desktop {
 public:
  explicit On(std::unique_ptr<Route> window) : window_(std::move(window)) {}
  Backend& Window() override { return *window_; }
  int Run(Form& form, FormEvents& events) override { return window_->Run(form, events); }

 private:
  std::unique_ptr<Route> window_;
};

// A Wayland session, unless SDL_VIDEODRIVER asks SDL for another of its
// drivers by name (the tests' dummy driver, or x11 through XWayland).
bool WaylandOffered() {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  const char* socket = std::getenv("WAYLAND_SOCKET");
  if ((!display || !*display) && (!socket || !*socket)) return false;
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  return !driver || !*driver || std::strcmp(driver, "wayland") == 0;
}

}  // namespace

std::unique_ptr<Desktop> OpenDesktop(const DesktopOptions& options) {
  if (WaylandOffered()) {
    if (auto window = wayland::WaylandBackend::Connect(
            {.caption = options.caption, .appId = MINDPEEK_APP_ID})) {
      return std::make_unique<On<wayland::WaylandBackend>>(std::move(window));
    }
    if (const char* x = std::getenv("DISPLAY"); !x || !*x) {
      const char* name = std::getenv("WAYLAND_DISPLAY");
      Die("cannot open the display", "no compositor answers at %s (%s), and DISPLAY is not set",
          name ? name : "", std::strerror(errno));
    }
  }
  return std::make_unique<On<sdl::SdlBackend>>(
      std::make_unique<sdl::SdlBackend>(sdl::WindowOptions{options.caption, options.icon}));
}

}  // namespace forms

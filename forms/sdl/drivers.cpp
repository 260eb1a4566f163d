// The video drivers' list, kept in SDL's own hint: written and read here only.
#include "forms/sdl/drivers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace forms::sdl {

bool ChooseDesktopDrivers() {
  // SDL opens the desktop's session bus as it starts. Where the session has
  // none, libdbus would start one of its own through dbus-launch, a daemon
  // that outlives the trick and writes under the home directory; "disabled:"
  // tells libdbus that there is no bus to find or start.
  if (const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS"); !bus || !*bus) {
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  }
  // The trick reads keys and clicks, never typed text, yet Xlib's input
  // method reads the locale's whole table of compose sequences as SDL starts
  // (thousands of lines, a character at a time: a third of a bare window's
  // start). An empty table leaves every key press as it is.
  setenv("XCOMPOSEFILE", "/dev/null", 1);
  // A borderless window needs no decorations, and libdecor's search for its
  // plugins prints lines of its own where it finds none.
  SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0");
  if (const char* wanted = std::getenv("SDL_VIDEODRIVER"); wanted && *wanted) return true;
  // Only the X server the session names: a Wayland session that answers has
  // the program's own Wayland window (forms/wayland), since SDL's would load
  // EGL, GL and LLVM for it; where it does not answer, XWayland is tried.
  if (const char* x = std::getenv("DISPLAY"); !x || !*x) return false;
  ChooseDrivers({"x11"});
  return true;
}

std::vector<std::string> ChosenDrivers() {
  std::vector<std::string> drivers;
  const char* hinted = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (!hinted) return drivers;
  const std::string list(hinted);
  for (std::size_t start = 0; start <= list.size();) {
    const std::size_t end = std::min(list.find(',', start), list.size());
    if (end > start) drivers.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return drivers;
}

void ChooseDrivers(const std::vector<std::string>& drivers) {
  std::string list;
  for (const std::string& driver : drivers) list += (list.empty() ? "" : ",") + driver;
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, list.c_str(), SDL_HINT_OVERRIDE);
}

bool DriverIs(const char* name) {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && std::strcmp(driver, name) == 0;
}

SDL_SysWMinfo WindowSystemInfo(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info)) info.subsystem = SDL_SYSWM_UNKNOWN;
  return info;
}

}  // namespace forms::sdl

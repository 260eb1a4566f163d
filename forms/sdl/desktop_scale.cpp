// The desktop's scale under SDL: the drawable size where the desktop scales
// windows, else the X resources.
#include "forms/sdl/desktop_scale.h"

#include <SDL.h>

#include <cstdlib>

#if MINDPEEK_HAVE_X11
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#endif

namespace forms::sdl {

double XftDpi(const char* resources) {
#if MINDPEEK_HAVE_X11
  if (!resources || !*resources) return 0;
  XrmInitialize();
  XrmDatabase database = XrmGetStringDatabase(resources);
  if (!database) return 0;
  // The names and classes that Xft asks for (XGetDefault(display, "Xft",
  // "dpi")), so that "Xft.dpi" and "*dpi" both count, as they do for the
  // desktop's other programs.
  char* type = nullptr;
  XrmValue value{};
  double dpi = 0;
  if (XrmGetResource(database, "Xft.dpi", "Program.Name", &type, &value) && value.addr) {
    char* end = nullptr;
    dpi = std::strtod(value.addr, &end);
    if (end == value.addr) dpi = 0;
  }
  XrmDestroyDatabase(database);
  return dpi;
#else
  (void)resources;
  return 0;
#endif
}

DeviceScale DesktopScale(SDL_Window* window) {
  // A desktop that scales windows itself gives the window s device pixels
  // for each unit of its size; the program draws those device pixels.
  int width = 0, height = 0, pixelWidth = 0, pixelHeight = 0;
  SDL_GetWindowSize(window, &width, &height);
  SDL_GetWindowSizeInPixels(window, &pixelWidth, &pixelHeight);
  if (width > 0 && pixelWidth != width) {
    return DeviceScale(static_cast<double>(pixelWidth) / width);
  }
#if MINDPEEK_HAVE_X11
  // X11 windows are in device pixels; the desktop's scale is the one it
  // tells every program's text, in the resources read when SDL connected.
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    const double dpi = XftDpi(XResourceManagerString(info.info.x11.display));
    if (dpi != 0) return DeviceScale::FromDpi(dpi);
  }
#endif
  return DeviceScale();
}

}  // namespace forms::sdl

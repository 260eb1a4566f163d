// The desktop's scale under SDL: the drawable size where the desktop scales
// windows, else the X resources.
#include "forms/sdl/desktop_scale.h"

#include <SDL.h>

#include <cstdlib>
#include <string>

#if MINDPEEK_HAVE_X11
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#endif

namespace forms::sdl {
namespace {

#if MINDPEEK_HAVE_X11
// The X resources as they are now: the desktop may have set them anew since
// Xlib read them when the connection was made (a new scale chosen in its
// settings).
std::string Resources(Display* display) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  std::string resources;
  if (XGetWindowProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER, 0, 1 << 20,
                         False, XA_STRING, &type, &format, &count, &left, &data) == Success &&
      data && format == 8) {
    resources.assign(reinterpret_cast<const char*>(data), count);
  } else if (const char* read = XResourceManagerString(display)) {
    resources = read;
  }
  if (data) XFree(data);
  return resources;
}
#endif

}  // namespace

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
  // tells every program's text, in the resources it keeps on the root window.
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    const double dpi = XftDpi(Resources(info.info.x11.display).c_str());
    if (dpi != 0) return DeviceScale::FromDpi(dpi);
  }
#endif
  return DeviceScale();
}

}  // namespace forms::sdl

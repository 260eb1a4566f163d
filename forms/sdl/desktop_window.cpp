// The window on the user's monitor, full screen through the desktop's own
// request: the EWMH full-screen state on X11, the shell's on Wayland.
#include "forms/sdl/desktop_window.h"

#include <vector>

#include "forms/sdl/drivers.h"
#include "forms/sdl/window_systems.h"

#if MINDPEEK_HAVE_X11
#include <X11/Xatom.h>
#include <X11/extensions/Xrandr.h>
#endif

namespace forms::sdl {
namespace {

// The monitor the user is on: on X11 the one that holds the pointer. A
// Wayland client cannot know where the pointer is; there the compositor
// chooses (see AskCompositorForFullScreen).
int UserDisplay() {
  int x = 0, y = 0;
  SDL_GetGlobalMouseState(&x, &y);
  const SDL_Point pointer{x, y};
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(i, &bounds) == 0 && SDL_PointInRect(&pointer, &bounds)) return i;
  }
  return 0;
}

#if MINDPEEK_HAVE_X11
// The window manager's full-screen state, asked for while the window is still
// unmapped: a window manager that follows the EWMH maps it full screen on the
// monitor it lies on, above every panel, and never shows it at another size.
// Without a window manager the window already has the monitor's size.
void AskWindowManagerForFullScreen(SDL_Window* window) {
  const SDL_SysWMinfo info = WindowSystemInfo(window);
  if (info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
  Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  XChangeProperty(display, info.info.x11.window, state, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&fullScreen), 1);
}

// The X server tells SDL's connection when the screen changes its size (the
// root window's own size change), a monitor its mode or place (RandR), or the
// desktop its scale (the resources on the root). SDL asks for news of
// monitors coming and going, and of the root's properties, and one client has
// one selection on a window, so those stay in it.
void WatchMonitors(SDL_Window* window) {
  const SDL_SysWMinfo info = WindowSystemInfo(window);
  if (info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  const Window root = DefaultRootWindow(display);
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, root, &attributes)) {
    XSelectInput(display, root,
                 attributes.your_event_mask | StructureNotifyMask | PropertyChangeMask);
  }
  int event = 0, error = 0;
  if (!XRRQueryExtension(display, &event, &error)) return;
  XRRSelectInput(display, root,
                 RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
}

// The monitor that `area` lies on most, else the primary one; the whole
// screen where the server names no monitors.
SDL_Rect MonitorOf(Display* display, const SDL_Rect& area) {
  const Window root = DefaultRootWindow(display);
  int count = 0;
  XRRMonitorInfo* monitors = XRRGetMonitors(display, root, True, &count);
  SDL_Rect best{};
  long bestCover = -1;
  for (int i = 0; i < count; ++i) {
    const SDL_Rect monitor{monitors[i].x, monitors[i].y, monitors[i].width, monitors[i].height};
    SDL_Rect common{};
    const long cover = SDL_IntersectRect(&monitor, &area, &common)
                           ? static_cast<long>(common.w) * common.h
                           : (monitors[i].primary ? 0 : -1);
    if (cover > bestCover) {
      best = monitor;
      bestCover = cover;
    }
  }
  if (monitors) XRRFreeMonitors(monitors);
  if (bestCover < 0) {
    Window ignored;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    XGetGeometry(display, root, &ignored, &x, &y, &width, &height, &border, &depth);
    best = SDL_Rect{0, 0, static_cast<int>(width), static_cast<int>(height)};
  }
  return best;
}
#endif

#if MINDPEEK_HAVE_WAYLAND
// xdg_toplevel.set_fullscreen(output) of the xdg-shell protocol.
constexpr uint32_t kXdgToplevelSetFullscreen = 11;

// The shell's full-screen state with no output named, so that the compositor
// puts the window on the output the user is on and gives it the focus there
// (SDL's own request names an output: its first one, wherever the user is).
// Sent once SDL has made the surface a toplevel and before anything is
// drawn, so that the surface is first shown full screen.
void AskCompositorForFullScreen(SDL_Window* window) {
  const SDL_SysWMinfo info = WindowSystemInfo(window);
  if (info.subsystem != SDL_SYSWM_WAYLAND || !info.info.wl.xdg_toplevel) return;
  wl_proxy_marshal(reinterpret_cast<wl_proxy*>(info.info.wl.xdg_toplevel),
                   kXdgToplevelSetFullscreen, nullptr);
  wl_surface_commit(info.info.wl.surface);
  wl_display_flush(info.info.wl.display);
}
#endif

// True once the desktop has given the window the whole monitor. A Wayland
// client does not learn where its window lies, only its size, which is then
// the size of one of the outputs.
bool Covers(const DesktopWindow& w) {
  int x = 0, y = 0, width = 0, height = 0;
  SDL_GetWindowPosition(w.window, &x, &y);
  SDL_GetWindowSize(w.window, &width, &height);
  if (!w.wayland) {
    return x == w.monitor.x && y == w.monitor.y && width == w.monitor.w && height == w.monitor.h;
  }
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(i, &bounds) == 0 && bounds.w == width && bounds.h == height) {
      return true;
    }
  }
  return false;
}

}  // namespace

DesktopWindow OpenDesktopWindow(const char* caption) {
  DesktopWindow w;
  w.wayland = DriverIs("wayland");
  if (DriverIs("x11")) {
    // Plain X11 shared memory: no OpenGL start-up, a fraction of the memory.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");

  // No size hints, no maximising: the window is the monitor's size and lies
  // on it, so that the full-screen state finds it where it belongs.
  w.monitor = SDL_Rect{0, 0, 1024, 768};
  SDL_GetDisplayBounds(UserDisplay(), &w.monitor);
  // On Wayland the size the compositor gives is the sign that the full-screen
  // state has come: a first size that is no output's own is not taken for it.
  // And SDL gives a Wayland window that is not resizable a fixed size (its
  // least and greatest the same), which would keep the output's size from it.
  const int shrink = w.wayland ? 1 : 0;
  const Uint32 resizable = w.wayland ? SDL_WINDOW_RESIZABLE : 0;
  // Where the desktop scales windows (Wayland), the window gets its device
  // pixels; on X11 it has them anyway.
  const Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
  w.window = SDL_CreateWindow(caption, w.monitor.x, w.monitor.y, w.monitor.w - shrink,
                              w.monitor.h - shrink, flags | resizable);
#if MINDPEEK_HAVE_X11
  if (w.window && DriverIs("x11")) {
    AskWindowManagerForFullScreen(w.window);
    WatchMonitors(w.window);
  }
#endif
  return w;
}

void FollowMonitor(DesktopWindow& w) {
#if MINDPEEK_HAVE_X11
  const SDL_SysWMinfo info = WindowSystemInfo(w.window);
  if (info.subsystem != SDL_SYSWM_X11) return;
  SDL_Rect now{};
  SDL_GetWindowPosition(w.window, &now.x, &now.y);
  SDL_GetWindowSize(w.window, &now.w, &now.h);
  // Only a monitor that changed moves the window: a window manager that
  // gives the window another size on the same monitor is not fought.
  const SDL_Rect monitor = MonitorOf(info.info.x11.display, now);
  if (monitor.w <= 0 || monitor.h <= 0 || SDL_RectEquals(&monitor, &w.monitor)) return;
  w.monitor = monitor;
  if (SDL_RectEquals(&monitor, &now)) return;
  // SDL holds a window that is not resizable at its size by the size hints,
  // which window managers obey even for a full-screen window: new ones come
  // with the new size, and without a window manager the new size itself.
  SDL_SetWindowPosition(w.window, monitor.x, monitor.y);
  SDL_SetWindowSize(w.window, monitor.w, monitor.h);
#else
  (void)w;
#endif
}

bool MonitorsChanged(const SDL_SysWMmsg& message) {
#if MINDPEEK_HAVE_X11
  if (message.subsystem != SDL_SYSWM_X11) return false;
  const XEvent& event = message.msg.x11.event;
  Display* display = event.xany.display;
  if (event.type == ConfigureNotify) return event.xconfigure.window == DefaultRootWindow(display);
  // The desktop's scale, set anew in the resources (Xft.dpi).
  if (event.type == PropertyNotify) {
    return event.xproperty.window == DefaultRootWindow(display) &&
           event.xproperty.atom == XA_RESOURCE_MANAGER;
  }
  if (event.type < LASTEvent) return false;  // the core protocol's other events
  // Of RandR's, SDL passes on only some (on Xvfb only the outputs' changes),
  // so any of them counts.
  int base = 0, error = 0;
  return XRRQueryExtension(display, &base, &error) &&
         (event.type == base + RRScreenChangeNotify || event.type == base + RRNotify);
#else
  (void)message;
  return false;
#endif
}

void ShowFullScreen(DesktopWindow& w) {
  SDL_ShowWindow(w.window);
#if MINDPEEK_HAVE_WAYLAND
  if (w.wayland) AskCompositorForFullScreen(w.window);
#endif
  SDL_RaiseWindow(w.window);
  // A compositor may keep the full-screen state for when the surface is first
  // shown (sway does): then a black frame shows it, already full screen.
  // A window that shows itself through a renderer of its own must not get a
  // window surface as well.
  if (w.wayland && !Covers(w)) {
    if (SDL_Renderer* renderer = SDL_GetRenderer(w.window)) {
      SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
      SDL_RenderClear(renderer);
      SDL_RenderPresent(renderer);
    } else if (SDL_Surface* surface = SDL_GetWindowSurface(w.window)) {
      SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
      SDL_UpdateWindowSurface(w.window);
    }
  }

  // The first screen is laid out for the window's final size; a desktop that
  // never makes it full screen gets about a second.
  constexpr Uint32 kPatienceMs = 1000;
  std::vector<SDL_Event> held;
  const Uint32 start = SDL_GetTicks();
  SDL_PumpEvents();
  while (!Covers(w)) {
    const Uint32 waited = SDL_GetTicks() - start;
    if (waited >= kPatienceMs) break;
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, static_cast<int>(kPatienceMs - waited))) {
      held.push_back(event);
    }
  }
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
    held.push_back(event);
  }
  for (SDL_Event& kept : held) SDL_PeepEvents(&kept, 1, SDL_ADDEVENT, 0, 0);
}

}  // namespace forms::sdl

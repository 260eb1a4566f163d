// The window on the user's monitor, full screen through the desktop's own
// request: the EWMH full-screen state on X11, the shell's on Wayland.
#include "forms/sdl/desktop_window.h"

#include <vector>

#include "forms/sdl/drivers.h"
#include "forms/sdl/window_systems.h"

#if MINDPEEK_HAVE_X11
#include <X11/Xatom.h>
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
  if (w.window && DriverIs("x11")) AskWindowManagerForFullScreen(w.window);
#endif
  return w;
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

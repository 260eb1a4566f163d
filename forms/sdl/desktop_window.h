// The window on the user's desktop: the whole monitor the user is on, made
// full screen by the desktop's own request, its size final before anything
// is drawn. Shared by the SDL back end and the start-up yardstick, so that
// both open their window the same way (with the video drivers of
// drivers.h).
#pragma once

#include <SDL.h>
#include <SDL_syswm.h>

namespace forms::sdl {

struct DesktopWindow {
  SDL_Window* window = nullptr;
  bool wayland = false;
  SDL_Rect monitor{};  // the monitor it must cover (on Wayland its size only)
};

// After SDL_Init: a borderless window, still hidden, the size of the user's
// monitor (on X11 the one holding the pointer) and lying on it, with the
// desktop's full-screen state asked for where it can be before the window is
// shown. `window` is null, with SDL's error set, where SDL cannot make one.
DesktopWindow OpenDesktopWindow(const char* caption);

// After the monitors changed (their modes, their places): the window covers
// again the monitor that it lies on most, by itself and through the window
// manager alike. Nothing where that monitor is as it was, or where the
// desktop does that itself (Wayland).
void FollowMonitor(DesktopWindow& window);

// Whether `message`, an event of the window system's as SDL passes it on,
// tells that the monitors changed, or the desktop's scale. The X server reports that to SDL's
// connection once OpenDesktopWindow has made the window.
bool MonitorsChanged(const SDL_SysWMmsg& message);

// Shows the window with the keyboard focus and waits, on the desktop's own
// events and for about a second at most, until the window manager or the
// compositor has given it the whole monitor. Events that arrive meanwhile
// stay queued, in order.
void ShowFullScreen(DesktopWindow& window);

}  // namespace forms::sdl

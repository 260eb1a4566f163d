// The window on the user's desktop: the whole monitor the user is on, made
// full screen by the desktop's own request, its size final before anything
// is drawn. Shared by the SDL back end and the start-up yardstick, so that
// both open their window the same way (with the video drivers of
// drivers.h).
#pragma once

#include <SDL.h>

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

// Shows the window with the keyboard focus and waits, on the desktop's own
// events and for about a second at most, until the window manager or the
// compositor has given it the whole monitor. Events that arrive meanwhile
// stay queued, in order.
void ShowFullScreen(DesktopWindow& window);

}  // namespace forms::sdl

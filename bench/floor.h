// What the benchmarks' floors (bench/yardstick.cpp, bench/full_frame.cpp)
// share: their window opened exactly as the SDL back end opens it, through
// the same code, and one line naming the floor where it cannot go on.
#pragma once

#include <SDL.h>
#include <errno.h>

#include <cstdio>
#include <cstdlib>

#include "forms/sdl/desktop_window.h"
#include "forms/sdl/drivers.h"

namespace floors {

// "<floor>: <what>: <why>" and status 1.
[[noreturn]] inline void Fail(const char* what, const char* why) {
  std::fprintf(stderr, "%s: %s: %s\n", program_invocation_short_name, what, why);
  std::exit(1);
}

// The video drivers, the user's monitor, full screen by the desktop's own
// request, shown at its final size.
inline SDL_Window* OpenWindow(const char* title) {
#if defined(__linux__) || defined(__FreeBSD__)
  if (!forms::sdl::ChooseDesktopDrivers()) Fail("SDL_Init", "no DISPLAY or WAYLAND_DISPLAY");
#endif
  if (SDL_Init(SDL_INIT_VIDEO) != 0) Fail("SDL_Init", SDL_GetError());
  forms::sdl::DesktopWindow desktop = forms::sdl::OpenDesktopWindow(title);
  if (!desktop.window) Fail("SDL_CreateWindow", SDL_GetError());
  forms::sdl::ShowFullScreen(desktop);
  return desktop.window;
}

}  // namespace floors

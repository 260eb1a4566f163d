// SDL's video drivers as the trick uses them: the one list of those it tries,
// in order (chosen before SDL starts, read back and cut down by whoever asks
// a display first), which of them SDL runs, and what that tells of a window.
#pragma once

#include <SDL.h>
#include <SDL_syswm.h>

#include <string>
#include <vector>

namespace forms::sdl {

// Before SDL_Init (Linux and the BSDs): no libdecor, no session bus started
// for the trick, no table of compose sequences read, and unless
// SDL_VIDEODRIVER chooses, only x11, where the session names an X server.
// False when nothing is chosen and the session names none.
bool ChooseDesktopDrivers();

// The drivers SDL will try, in order; empty where nothing chose them (SDL
// then tries its own list).
std::vector<std::string> ChosenDrivers();
// From now on SDL tries `drivers`, in order, whatever chose them before.
void ChooseDrivers(const std::vector<std::string>& drivers);

// Whether SDL runs the video driver `name` now.
bool DriverIs(const char* name);

// What the window system tells of `window`; subsystem SDL_SYSWM_UNKNOWN
// where SDL cannot say.
SDL_SysWMinfo WindowSystemInfo(SDL_Window* window);

}  // namespace forms::sdl

// Where the SDL back end learns the desktop's scale: on X11 from the Xft.dpi
// resource that the desktop sets for every program's text, on desktops that
// scale windows themselves (Wayland) from the window's drawable size.
#pragma once

#include "forms/device_scale.h"

struct SDL_Window;

namespace forms::sdl {

// The scale of the desktop that `window` was made on.
DeviceScale DesktopScale(SDL_Window* window);

// The Xft.dpi value in the X resources `resources` (the X server's
// RESOURCE_MANAGER text, as `xrdb -query` prints it), looked up as the text
// renderer looks it up; 0 where it names none.
double XftDpi(const char* resources);

}  // namespace forms::sdl

// The window systems' own headers, where this build has them: what the SDL
// back end asks of X11 and Wayland beside SDL (their connections, the
// full-screen requests, the key presses' modifiers).
#pragma once

#if MINDPEEK_HAVE_X11
#include <X11/Xlib.h>
#endif
#if MINDPEEK_HAVE_WAYLAND
#include <wayland-client.h>
#endif

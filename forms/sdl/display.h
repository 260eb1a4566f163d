// Opening the display for the SDL back end: the video drivers chosen, the X
// server asked before SDL asks it (so that a refusal ends the trick with the
// server's own reason), SDL's video started on a driver with a screen, and
// the program's own line when the display is lost later.
#pragma once

namespace forms::sdl {

// Starts SDL's video on the session's display. Without one, or where the X
// server refuses the trick, ends the program with one line.
void OpenDisplay();

// Once the window is made: where the X server goes away, the program ends
// with its own line instead of Xlib's.
void WatchDisplay();

}  // namespace forms::sdl

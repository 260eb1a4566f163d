// Opening the display for the SDL back end: the video drivers chosen, the X
// server asked before SDL asks it (so that a refusal ends the trick with the
// server's own reason), SDL's video started on a driver with a screen, and
// the program's own line when the display is lost later.
#pragma once

namespace forms::sdl {

// The environment SDL is to start in (its video drivers, no session bus
// started for the trick), settled before anything runs beside the back end's
// thread. Where the session names no display, ends the program with one line.
void ChooseDisplay();

// Then starts SDL's video on the session's display. Where the X server
// refuses the trick, or SDL finds no display, ends the program with one line.
void OpenDisplay();

}  // namespace forms::sdl

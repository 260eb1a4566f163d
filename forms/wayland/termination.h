// SIGTERM and SIGINT end the trick with status 0, as a desktop asks at log
// out: the loop reads them at its next wait, and should it not get there
// within 0.4 s (a handler stuck in a call to a compositor that no longer
// answers), the process ends on its own.
#pragma once

namespace forms::wayland {

// Once, first thing: from then on the signals are caught.
void CatchTermination();
// Readable from the moment a signal came (for the loop's poll).
int TerminationFd();
bool TerminationAsked();

}  // namespace forms::wayland

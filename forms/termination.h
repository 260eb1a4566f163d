// SIGTERM and SIGINT end the trick with status 0, as a desktop asks at log
// out, on every Linux back end: the loop reads them at its next wait, and
// should it not get there within 0.4 s (a handler stuck in a call to a
// display that no longer answers), the process ends on its own. The same
// pipe wakes the loop from another thread.
#pragma once

namespace forms {

// Once, first thing: from then on the signals are caught.
void CatchTermination();
// Readable from the moment a signal came or Wake was called (for the loop's
// poll); made on the first call.
int WakeFd();
// Wakes the loop's wait, from any thread.
void Wake();
// Reads away the wake-ups that came, after a wait.
void DrainWakes();
bool TerminationAsked();

}  // namespace forms

// Held by whoever points stderr elsewhere for a while, to hear what a library
// writes there (fontconfig's complaints, the X server's refusal that xcb
// prints), and by the one line of a failure before it is written. The face is
// looked for on a thread of its own while the display is opened: without it,
// one capture could save the other's file as stderr and put it back for good,
// and the line could go into a capture instead of reaching the person.
// Recursive, so that the thread holding it can still write the line.
#pragma once

#include <mutex>

namespace forms {

std::recursive_mutex& StderrLock();

}  // namespace forms

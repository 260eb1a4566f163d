// What the fault rows share: the one line a failing program ends with (and
// the Windows program's message box that says the same), whether the
// desktop build's own program is under test, and the X server's process.
#pragma once

// GoogleTest before Xlib, whose None it would meet.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
// clang-format on
#include <sys/types.h>

#include <string>

namespace e2e {

// Whether the Windows program can show a message box: not without a display.
enum class Box { kNone, kShown };

// One line on stderr, "mindpeek: <what failed>: <why>", naming `about`; the
// Windows program shows that same line in one message box when it can.
void ExpectOneClearLine(const std::string& stderrText, const std::string& about,
                        Box box = Box::kNone);

// Whether the program under test runs under wine.
bool UnderWine();

// The rows that judge the desktop build's own SDL back end (its fonts, its
// event loop, its X connection) say so when another program is under test.
bool AnotherProgramUnderTest();

// A display number that no X server holds on this machine now.
std::string UnusedDisplay();

// The server at the other end of our own connection to it: the Xvfb that the
// session started.
pid_t ServerPid(Display* display);

}  // namespace e2e

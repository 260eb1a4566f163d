// A round of the trick on a desktop at scale s, judged from the screen's
// device pixels: on a screen of s times 1280 x 800 device pixels the program
// lays out the same 1280 x 800 logical pixels as at scale 1 and draws them s
// times as large: texts rasterised at their device size and as sharp as at
// scale 1, lines 2 x s wide, the pictures enlarged square by square, clicks
// taken back to logical pixels. The desktop is anything that shows the
// program's screen and takes its input: an X server, a Wayland compositor.
#pragma once

// Before the X headers, whose None macro GoogleTest's own None would meet.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "tests/support/printing.h"
#include "tests/support/session.h"

namespace e2e {

// Rows of the tables print by their names.
using testing_support::PrintTo;

class ScaledDesktop {
 public:
  virtual ~ScaledDesktop() = default;
  // The screen, in device pixels.
  virtual Rect Screen() const = 0;
  // The program's first screen, once it is shown whole.
  virtual Shot FirstScreen() = 0;
  // The screen once the program has handled the input sent since it showed
  // `current`.
  virtual Shot After(const Shot& current) = 0;
  virtual void Key(KeySym key) = 0;
  virtual void Click(int x, int y) = 0;
  virtual std::optional<int> WaitExit(milliseconds timeout) = 0;
  virtual std::string Stderr() = 0;
};

// Plays Enter, the three teleporters and Escape on `desktop`, whose scale is
// `s`, and checks every screen on the way.
void PlayRoundAtScale(ScaledDesktop& desktop, int s);

// A row of the table of desktop scales: a desktop at scale `s`, the program
// started on it. X11 desktops and their rows are in the end-to-end suite
// (which the Windows build runs too, under wine), Wayland compositors and
// theirs in the desktops' suite; each suite instantiates DesktopScale with
// its own rows.
struct ScaleCase {
  const char* name;
  int s;  // device pixels to a logical one
  std::function<std::unique_ptr<ScaledDesktop>(int s)> desktop;
};

class DesktopScale : public testing::TestWithParam<ScaleCase> {};

}  // namespace e2e

// Input as a stuck button or a bouncing key sends it: tens of thousands of
// clicks or key presses through XTest, as fast as the X server takes them.
// (Xlib's headers come after GoogleTest's here, whose None they would hide.)
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/session.h"

namespace e2e {

// `clicks` clicks in the middle of each of `places`, one place after the
// other; the server has taken them all when this returns.
inline void SendClicks(Display* display, const std::vector<Rect>& places, int clicks) {
  for (const Rect& place : places) {
    XTestFakeMotionEvent(display, DefaultScreen(display), place.x + place.w / 2,
                         place.y + place.h / 2, CurrentTime);
    for (int i = 0; i < clicks; ++i) {
      XTestFakeButtonEvent(display, Button1, True, CurrentTime);
      XTestFakeButtonEvent(display, Button1, False, CurrentTime);
      if (i % 1000 == 0) XFlush(display);
    }
  }
  XSync(display, False);
}

inline KeyCode CodeOf(Display* display, KeySym key) {
  const KeyCode code = XKeysymToKeycode(display, key);
  if (!code) throw std::runtime_error(std::string("no key for ") + XKeysymToString(key));
  return code;
}

// `presses` presses and releases of `key`.
inline void SendKeys(Display* display, KeySym key, int presses) {
  const KeyCode code = CodeOf(display, key);
  for (int i = 0; i < presses; ++i) {
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    if (i % 1000 == 0) XFlush(display);
  }
  XSync(display, False);
}

// `key` pressed, or released, and left so: held, the server repeats it.
inline void HoldKey(Display* display, KeySym key, bool down) {
  XTestFakeKeyEvent(display, CodeOf(display, key), down ? True : False, CurrentTime);
  XSync(display, False);
}

}  // namespace e2e

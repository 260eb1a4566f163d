// The monitor's mode changed under the running program, as a projector
// mirrored or a laptop docked changes it, and what the screen must show then:
// the screen that was up, drawn anew for the new size.
#pragma once

// Before the X headers, whose None macro GoogleTest's own None would meet.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/played.h"
#include "tests/support/session.h"

namespace e2e {

// Gives the X server's screen a mode of `width` x `height` (no larger than
// the server started with): the mode is made where the server has none of
// that size (Xvfb has only the one it started with) and set through RandR.
// Where MINDPEEK_E2E_SET_MODE names a command (taking the width and height,
// e.g. for wine: a Windows program calling ChangeDisplaySettingsEx), that
// command sets it, as a program of that system would.
void ChangeMode(Session& session, int width, int height);

// Under wine, whose X driver tells its programs of no mode change made
// outside wine, the mode can only be changed as a Windows program changes it.
bool ModeChangesReachTheProgram();

// The screen once the program's window covers the whole new screen (wine's
// X window keeps its larger size where the Windows window takes the screen's)
// and `drawn` holds, settled.
Shot AfterModeChange(Session& session, const std::function<bool(const Shot&)>& drawn,
                     const std::string& what);

// Where one thing the program draws lies on a screen, and its pixels.
struct Seen {
  Rect area;
  Shot pixels;
};
Seen SeenAt(const Shot& shot, const Rect& area);

// `after` is `before` moved by (dx, dy), give or take a pixel each way for
// the centring's spare pixel, and pixel for pixel the same.
void ExpectMoved(const Seen& before, const Seen& after, int dx, int dy, const std::string& what);

// `after`, a window of `to`'s size, shows the screen that `before` showed on
// a window of `from`'s size, drawn anew for the new size: each thing a person
// tells apart drawn as before and moved as the layout moves it (what is
// centred by half the change, what stands at the bottom by all of it), and on
// the table the pictures at their places for the new size.
bool DrawnAnew(const Shot& before, const Shot& after, Screen screen, const Rect& from,
               const Rect& to);
// The same, each difference a failure of the test, named after `what`.
void ExpectDrawnAnew(const Shot& before, const Shot& after, Screen screen, const Rect& from,
                     const Rect& to, const std::string& what);

// A monitor whose mode changes under the program: the part of the X server's
// screen it shows, how its mode is changed, and the program's screens on it.
class ChangingMonitor {
 public:
  virtual ~ChangingMonitor() = default;
  // The monitor, where the X server's screen shows it.
  virtual Rect Monitor() const = 0;
  virtual void SetMode(int width, int height) = 0;
  // The program's first screen, whole.
  virtual Shot FirstScreen() = 0;
  // The monitor once `ready` holds of it and the program has settled.
  virtual Shot Await(const std::function<bool(const Shot&)>& ready, const std::string& what) = 0;
  // The monitor once the program has handled the input sent since `current`,
  // which `changes` it or not.
  virtual Shot After(const Shot& current, bool changes) = 0;
  virtual Session& Of() = 0;
};

// The Session's own X server as the monitor, its mode changed through RandR
// (ChangeMode), with or without a window manager.
class XServerMonitor final : public ChangingMonitor {
 public:
  explicit XServerMonitor(Session& session) : session_(session) {}
  Rect Monitor() const override { return session_.Screen(); }
  void SetMode(int width, int height) override { ChangeMode(session_, width, height); }
  Shot FirstScreen() override { return session_.WaitForFirstPaint(); }
  Shot Await(const std::function<bool(const Shot&)>& ready, const std::string& what) override {
    return AfterModeChange(session_, ready, what);
  }
  Shot After(const Shot& current, bool) override { return session_.Settle(current); }
  Session& Of() override { return session_; }

 private:
  Session& session_;
};

// Plays to `screen` on a monitor of 1920 x 1080, changes its mode to
// 1280 x 800 and back, and checks after each change that the screen that was
// up is drawn for the new size, thing by thing as it was drawn before, moved
// as the layout moves it; then plays on from there to the next screen (on the
// table, the marks made before the changes count: one more click after each
// change reveals the letter, which is the table's magic one). Ends with
// Escape.
void PlayThroughModeChanges(ChangingMonitor& monitor, Screen screen);

}  // namespace e2e

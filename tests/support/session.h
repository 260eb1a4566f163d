// One run of the program under test on a private X server, as a person plays
// it: the program started on it (through a desktop, where the test has one),
// real key presses and clicks through XTest, screenshots of the root window,
// and an event-ordered barrier that tells when the program has handled
// everything sent to it so far.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/deadline.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/x_server.h"

namespace e2e {

// The command that starts the program under test: MINDPEEK_E2E_LAUNCH if set
// (a shell command, e.g. the Windows build under wine), else the desktop
// binary that this build made.
std::string LaunchCommand();

// The DPI that the desktop on `display` names while this lives: Xft.dpi in
// the X server's resources (`xrdb -merge`), or whatever MINDPEEK_E2E_SET_DPI
// does, a command that takes the DPI as its last word (for wine: its
// registry's LogPixels). Set back to 96 at the end, since such a command may
// change more than the test's own X server. Nothing is set for 0.
class DesktopDpi {
 public:
  DesktopDpi(const std::string& display, int dpi);
  ~DesktopDpi();
  DesktopDpi(const DesktopDpi&) = delete;
  DesktopDpi& operator=(const DesktopDpi&) = delete;

 private:
  // The command's exit status.
  int Set(int dpi) const;

  std::string display_;
  int dpi_;
};

// What runs on the X server before the program, for as long as the program
// runs: window managers, panels, compositors.
class Desktop {
 public:
  virtual ~Desktop() = default;
  // Entries the program's environment gets on this desktop ("NAME=value").
  virtual std::vector<std::string> ProgramEnvironment() const { return {}; }
  // The command that starts the program on this desktop (e.g. as its user).
  virtual std::string ProgramCommand(const std::string& launch) const { return launch; }
};
using DesktopMaker = std::function<std::unique_ptr<Desktop>(XServer&)>;

// One run of the program on its own X server.
class Session {
 public:
  explicit Session(const std::string& launch = LaunchCommand(), const ServerOptions& server = {});
  // The program started once `desktop` (if any) is up on a server made so.
  Session(const ServerOptions& server, const DesktopMaker& desktop,
          const std::string& launch = LaunchCommand());
  ~Session();

  Program& Prog() { return program_; }
  Display* X() const { return server_.Connection(); }
  XServer& Server() { return server_; }

  // The program's top-level window, once it is viewable; fails if the program
  // ends first.
  Window WaitForWindow(milliseconds timeout = milliseconds(10000));
  // Where `window` lies on the screen.
  Rect Geometry(Window window) const;

  Rect Screen() const { return server_.Screen(); }
  Shot Grab() const { return Grab(Screen()); }
  Shot Grab(const Rect& area) const;
  // Grabs the screen every few milliseconds until `ready` holds.
  Shot WaitForScreen(const std::function<bool(const Shot&)>& ready, const std::string& what,
                     milliseconds timeout = milliseconds(5000));
  // Waits for the window, then for the first screen the program paints (the
  // root is white, so an unpainted window is told apart from a black one),
  // and returns it once the program has settled.
  Shot WaitForFirstPaint();
  // The window that WaitForFirstPaint found.
  Window ProgramWindow() const { return window_; }

  // A key press and release, with `modifiers` held around it.
  void Key(KeySym key, std::initializer_list<KeySym> modifiers = {});
  // Moves the pointer to (x, y) and clicks `button` there (1 is the left
  // one, 2 the middle, 3 the right).
  void Click(int x, int y, unsigned button = Button1);

  // The screen once the program has handled all input sent so far, without
  // sleeping: `current` is the screen as it last was; a textured part of it is
  // covered by a small window of our own and uncovered again, and the program
  // repaints that part only when it reaches the expose, which X queues behind
  // the earlier input (Barrier). This is repeated until two barriers in a row
  // see the same screen, for programs whose frames reach the X server in
  // pieces (wine's window surfaces); SDL presents each frame in one request.
  Shot Settle(const Shot& current);

  // One covering and uncovering, and the screen once the area is repainted.
  Shot Barrier(const Shot& current);
  // The steps of Barrier, for the check that it holds.
  Rect ProbeArea(const Shot& current) const;
  void CoverAndUncover(const Rect& area);
  // A colour the program never draws, and one that screens of 15, 16, 24 and
  // 30 bits all show exactly: each channel's top 5 and 6 bits read back as
  // itself.
  static constexpr Rgb kProbeColour{16, 239, 99};

 private:
  void FailIfEnded(const std::string& what);

  XServer server_;
  DesktopDpi dpi_;
  std::unique_ptr<Desktop> desktop_;
  Program program_;
  Window window_ = None;
};

}  // namespace e2e

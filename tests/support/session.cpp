// The program's run on its X server: its start, its window, its screens, its
// input, and the barrier.
#include "tests/support/session.h"

#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cstdlib>

#include "tests/support/fail.h"

namespace e2e {

std::string LaunchCommand() {
  // A variable that is set but empty counts as unset. Its value is already a shell command and so
  // goes out unquoted.
  if (const char* launch = std::getenv("MINDPEEK_E2E_LAUNCH"); launch && *launch) return launch;
  // The path goes through the shell.
  return ShellQuoted(MINDPEEK_E2E_PROGRAM);
}

DesktopDpi::DesktopDpi(const std::string& display, int dpi) : display_(display), dpi_(dpi) {
  if (dpi_ == 0) return;
  if (const int status = Set(dpi_); status != 0) {
    Fail("setting the desktop's DPI to " + std::to_string(dpi_) + " failed with status " +
         std::to_string(status));
  }
}

DesktopDpi::~DesktopDpi() {
  // The status is ignored here: the run is over and nothing depends on the value any more.
  if (dpi_ != 0) Set(96);
}

int DesktopDpi::Set(int dpi) const {
  const char* set = std::getenv("MINDPEEK_E2E_SET_DPI");
  // For 144 the default pipes the line "Xft.dpi: 144" into xrdb; the doubled backslash leaves the
  // \n for the shell's printf to turn into a line end.
  const std::string command =
      set && *set ? std::string(set) + " " + std::to_string(dpi)
                  : "printf 'Xft.dpi: " + std::to_string(dpi) + "\\n' | xrdb -merge";
  Program setter(command, display_);
  const std::optional<int> status = setter.WaitExit(milliseconds(30000));
  // A command still running after 30 seconds yields -1, which the constructor reports like any
  // other status that is not 0.
  return status ? *status : -1;
}

Session::Session(const std::string& launch, const ServerOptions& server)
    : Session(server, nullptr, launch) {}

// Members are initialised in the order the class declares them: the server, its DPI, the desktop,
// then the program, which thus finds the other three ready. Destruction runs the other way, so the
// program goes first and the server last. Reordering the members would break both.
Session::Session(const ServerOptions& server, const DesktopMaker& desktop,
                 const std::string& launch)
    : server_(server),
      dpi_(server_.Name(), server.dpi),
      desktop_(desktop ? desktop(server_) : nullptr),
      program_(desktop_ ? desktop_->ProgramCommand(launch) : launch, server_.Name(),
               desktop_ ? desktop_->ProgramEnvironment() : std::vector<std::string>{}) {}

Session::~Session() = default;

void Session::FailIfEnded(const std::string& what) {
  if (program_.Running()) return;
  Fail("the program ended with status " + std::to_string(*program_.WaitExit(milliseconds(0))) +
       " while " + what + "; its stderr: " + program_.Stderr());
}

Window Session::WaitForWindow(milliseconds timeout) {
  Window found = None;
  const bool viewable = PollUntil(
      [&] {
        found = FindViewable(X(), "Mindpeek");
        // Checked only when no window was found, so that a program that dies at its start is
        // reported with its stderr at once and not as a timeout.
        if (found == None) FailIfEnded("waiting for its window");
        return found != None;
      },
      timeout);
  if (!viewable) Fail("no viewable window titled Mindpeek appeared");
  return found;
}

Rect Session::Geometry(Window window) const {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(X(), window, &attributes)) Fail("the window is gone");
  int x = 0, y = 0;
  Window child = None;
  // The attributes give a position relative to the parent, which may be a window manager's frame.
  // Translating the window's own (0, 0) to the root gives its place on the screen.
  XTranslateCoordinates(X(), window, DefaultRootWindow(X()), 0, 0, &x, &y, &child);
  return Rect{x, y, attributes.width, attributes.height};
}

Shot Session::Grab(const Rect& area) const {
  return server_.Grab(area);
}

Shot Session::WaitForScreen(const std::function<bool(const Shot&)>& ready, const std::string& what,
                            milliseconds timeout) {
  Shot shot;
  const bool shown = PollUntil(
      [&] {
        shot = Grab();
        // The screen is judged before the program's state, so a grab that already shows what was
        // awaited counts even if the program has just ended.
        if (ready(shot)) return true;
        FailIfEnded("waiting for " + what);
        return false;
      },
      timeout);
  if (!shown) Fail("timed out waiting for " + what);
  return shot;
}

Shot Session::WaitForFirstPaint() {
  window_ = WaitForWindow();
  const Rect screen = Screen();
  const Shot painted = WaitForScreen(
      [&](const Shot& s) {
        // All three corners must have lost the root's white, so a window that covers only part of
        // the screen so far does not pass as painted.
        const int right = screen.Right() - 1, bottom = screen.Bottom() - 1;
        return !(s.At(right, 0) == kWhite) && !(s.At(0, bottom) == kWhite) &&
               !(s.At(right, bottom) == kWhite);
      },
      "the window's first paint");
  return Settle(painted);
}

void Session::Key(KeySym key, std::initializer_list<KeySym> modifiers) {
  Display* display = X();
  const auto code = [&](KeySym sym) {
    // A key code names a key, not a symbol: XK_a and XK_A share one on usual layouts, so a capital
    // needs Shift among `modifiers`. 0 means that the keyboard map has no such key.
    const KeyCode keyCode = XKeysymToKeycode(display, sym);
    if (!keyCode) Fail(std::string("no key for ") + XKeysymToString(sym));
    return keyCode;
  };
  for (KeySym modifier : modifiers) XTestFakeKeyEvent(display, code(modifier), True, CurrentTime);
  XTestFakeKeyEvent(display, code(key), True, CurrentTime);
  XTestFakeKeyEvent(display, code(key), False, CurrentTime);
  // Released in reverse, as nested keys are: Control then Shift go down, Shift then Control come
  // up.
  for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it) {
    XTestFakeKeyEvent(display, code(*it), False, CurrentTime);
  }
  // Returns once the server has processed the events, so the expose that a later Barrier causes
  // comes after them.
  XSync(display, False);
}

void Session::Click(int x, int y, unsigned button) {
  Display* display = X();
  // The pointer has to move first, as a button event carries no position and lands wherever the
  // pointer is.
  XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
  XTestFakeButtonEvent(display, button, True, CurrentTime);
  XTestFakeButtonEvent(display, button, False, CurrentTime);
  XSync(display, False);
}

Rect Session::ProbeArea(const Shot& current) const {
  // The most textured tile: a server that filled the uncovered part with a
  // background colour would then show as a difference, not pass as content.
  constexpr int kTile = 32;
  // The middle of the screen is the fallback when no whole tile qualifies.
  Rect best{current.area.x + (current.area.w - kTile) / 2,
            current.area.y + (current.area.h - kTile) / 2, kTile, kTile};
  long bestEdges = -1;
  // Only whole tiles are tried: a screen of 800 by 600 gives 25 by 18, and its last 24 rows are
  // left out.
  for (int ty = current.area.y; ty + kTile <= current.area.Bottom(); ty += kTile) {
    for (int tx = current.area.x; tx + kTile <= current.area.Right(); tx += kTile) {
      long edges = 0;
      bool clean = true;
      for (int y = ty; y < ty + kTile && clean; ++y) {
        for (int x = tx; x < tx + kTile; ++x) {
          // A tile that already shows the probe's colour is ruled out, because Barrier waits until
          // none of that colour is left and could wait in vain.
          if (current.At(x, y) == kProbeColour) clean = false;
          if (x + 1 < tx + kTile && !(current.At(x, y) == current.At(x + 1, y))) ++edges;
        }
      }
      // Starting from -1 lets even a plain tile without edges replace the fallback; among equals
      // the first one stays.
      if (clean && edges > bestEdges) {
        bestEdges = edges;
        best = Rect{tx, ty, kTile, kTile};
      }
    }
  }
  return best;
}

void Session::CoverAndUncover(const Rect& area) {
  Display* display = X();
  XSetWindowAttributes attributes{};
  // Keeps a window manager from framing, moving or delaying the probe.
  attributes.override_redirect = True;
  XColor colour{};
  // X colours have 16 bits a channel; 257 repeats the byte in both halves, so 239 (0xEF) becomes
  // 61423 (0xEFEF).
  colour.red = static_cast<unsigned short>(kProbeColour.r * 257);
  colour.green = static_cast<unsigned short>(kProbeColour.g * 257);
  colour.blue = static_cast<unsigned short>(kProbeColour.b * 257);
  if (!XAllocColor(display, DefaultColormap(display, DefaultScreen(display)), &colour)) {
    Fail("cannot allocate the probe's colour");
  }
  attributes.background_pixel = colour.pixel;
  const Window probe =
      XCreateWindow(display, DefaultRootWindow(display), area.x, area.y,
                    static_cast<unsigned>(area.w), static_cast<unsigned>(area.h), 0, CopyFromParent,
                    InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
  XMapRaised(display, probe);
  XSync(display, False);
  const auto covered = [&] {
    const Shot tile = Grab(area);
    return std::all_of(tile.pixels.begin(), tile.pixels.end(),
                       [](Rgb p) { return p == kProbeColour; });
  };
  // The probe must be seen over the whole area before it goes. Otherwise the absence of its
  // colour, which Barrier waits for, would prove nothing.
  if (!PollUntil(covered, milliseconds(2000))) Fail("the probe window does not show");
  XUnmapWindow(display, probe);
  XDestroyWindow(display, probe);
  XSync(display, False);
}

Shot Session::Barrier(const Shot& current) {
  const Rect area = ProbeArea(current);
  CoverAndUncover(area);
  const bool repainted = PollUntil(
      [&] {
        const Shot tile = Grab(area);
        // A single leftover pixel of the probe keeps the wait going, so a half-repainted tile does
        // not count.
        const bool done = std::none_of(tile.pixels.begin(), tile.pixels.end(),
                                       [](Rgb p) { return p == kProbeColour; });
        // A window that vanished uncovers the root, not the program's content.
        FailIfEnded(done ? "settling" : "waiting for it to repaint");
        return done;
      },
      milliseconds(5000));
  if (!repainted) Fail("the program did not repaint the uncovered area");
  // A fresh grab of the whole screen, since the tile shows only that the program has caught up.
  return Grab();
}

Shot Session::Settle(const Shot& current) {
  // A program that copies a frame to the X server in pieces, over time, may
  // repaint the probe's area from a frame still on its way; two barriers in a
  // row that see the same screen show that nothing more was on its way.
  Shot settled = Barrier(current);
  // Each round compares with the one before, not with the first, so a screen that changes and then
  // rests still settles. Endless animation fails after 50 rounds.
  for (int round = 0; round < 50; ++round) {
    Shot again = Barrier(settled);
    if (Compare(settled, again).pixels == 0) return again;
    settled = std::move(again);
  }
  Fail("the screen keeps changing");
}

}  // namespace e2e

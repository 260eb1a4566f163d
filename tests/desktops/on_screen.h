// The program's screens read on one monitor of a real desktop, and a person
// playing them there: the intro and the table where the monitor's size puts
// them, the teleporters clicked as a person clicks them.
#pragma once

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "forms/rounding.h"
#include "screens/intro_screen.h"
#include "tests/support/deadline.h"
#include "tests/support/played.h"
#include "tests/support/real_desktops.h"
#include "tests/support/screen_reading.h"
#include "tests/support/session.h"

namespace e2e {

// Where the pointer waits while the screen is read: the monitor's bottom
// right-hand corner, where no screen draws. Compositors draw the pointer into
// the screen (and weston's pointer only clicks once it has been to a corner).
inline Rect PointerCorner(const Rect& monitor) {
  return Rect{monitor.Right() - 48, monitor.Bottom() - 48, 48, 48};
}

inline void Park(Session& session, const Rect& monitor) {
  session.Server().MovePointer(monitor.Right() - 1, monitor.Bottom() - 1);
}

// The screen with the pointer's corner of `monitor` painted black.
inline Shot Look(Session& session, const Rect& monitor) {
  Shot shot = session.Grab();
  const Rect corner = PointerCorner(monitor);
  for (int y = corner.y; y < corner.Bottom(); ++y) {
    for (int x = corner.x; x < corner.Right(); ++x) {
      shot.pixels[static_cast<std::size_t>(y * shot.area.w + x)] = kBlack;
    }
  }
  return shot;
}

// Waits until `problem` finds nothing wrong with the screen; the last
// problem it found names what was wrong when time runs out.
inline Shot AwaitScreen(Session& session, const Rect& monitor,
                        const std::function<std::string(const Shot&)>& problem,
                        const std::string& what, milliseconds patience = 10s) {
  Shot shot;
  std::string wrong;
  const bool shown = PollUntil(
      [&] {
        shot = Look(session, monitor);
        wrong = problem(shot);
        if (wrong.empty()) return true;
        if (!session.Prog().Running()) {
          Fail("the program ended while waiting for " + what +
               "; its stderr: " + session.Prog().Stderr());
        }
        return false;
      },
      patience, 5ms);
  if (shown) return shot;
  KeepForAPerson(shot,
                 testing::UnitTest::GetInstance()->current_test_info()->name() + ("-" + what));
  Fail("no " + what + ": " + wrong);
}

using screens::kIntroLines;

// The intro laid out for a window that is exactly `monitor`, to the pixel:
// the credit in its top left-hand corner, each of the four lines where the
// program's own rounding puts it for that size (a window a pixel smaller
// moves some of them), and black everywhere else on the monitor, over panels
// and task bars too.
inline std::string IntroProblem(const Shot& shot, const Rect& monitor, Glyphs& glyphs) {
  // Each line's ink as the glyphs' own is taken (a faint edge pixel is not
  // ink), the credit's as any pixel that is not black.
  std::vector<Rect> lines;
  for (const auto& [top, bottom] : InkRows(shot, monitor)) {
    const Rect band{monitor.x, top, monitor.w, bottom - top};
    lines.push_back(lines.empty() ? NonBlackBounds(shot, band) : InkMask(shot, band).Bounds());
  }
  if (lines.size() != 1 + kIntroLines.size()) {
    return std::to_string(lines.size()) + " runs of rows with ink, not the credit and four lines";
  }
  if (lines[0].x - monitor.x > 2 || lines[0].y - monitor.y > 4) {
    return "the credit is not in the monitor's corner";
  }
  const double h = glyphs.Render(std::string(kIntroLines[0]), kLinePoints).height;
  for (std::size_t k = 0; k < kIntroLines.size(); ++k) {
    const Glyphs::Text& text = glyphs.Render(std::string(kIntroLines[k]), kLinePoints);
    const Rect& ink = lines[k + 1];
    const int left = monitor.x + forms::HalfRounded(monitor.w - text.width);
    const int top =
        monitor.y + forms::HalfRounded(monitor.h - 4 * h + 2 * static_cast<double>(k) * h);
    if (ink.x != left + text.ink.area.x || ink.y != top + text.ink.area.y ||
        ink.w != text.ink.area.w) {
      return "intro line " + std::to_string(k + 1) +
             " is not where the monitor's size puts it: ink at (" + std::to_string(ink.x) + ", " +
             std::to_string(ink.y) + ") " + std::to_string(ink.w) + " wide, not at (" +
             std::to_string(left + text.ink.area.x) + ", " + std::to_string(top + text.ink.area.y) +
             ") " + std::to_string(text.ink.area.w) + " wide";
    }
  }
  return "";
}

// The table: its lattice, and the three teleporters at their places on the
// monitor, which pin the window's rectangle to the pixel (16 pixels from its
// left, right and bottom edges, centred from top to bottom).
inline std::string TableProblem(const Shot& shot, const Rect& monitor) {
  if (!FindLattice(Crop(shot, monitor))) return "no lattice";
  for (int i = 0; i < 3; ++i) {
    Rect place = TeleporterPlace(i, monitor.w, monitor.h);
    place.x += monitor.x;
    place.y += monitor.y;
    if (!ShowsPicture(shot, i, place))
      return "picture " + std::to_string(i) + " is not at its place";
  }
  return "";
}

// Clicks a teleporter as a person does: the pointer there first, then the
// button. A compositor that draws the pointer itself may take a motion and a
// click that come together in the wrong order, so the click waits until it
// shows the pointer there; on an X server of its own the program has handled
// the click before the pointer moves on (Barrier), as a window manager's grab
// of the button could otherwise let the release find the pointer elsewhere.
inline void ClickTeleporter(Session& session, const Shot& table, const Rect& monitor, int index,
                            bool drawsPointer, Route route) {
  const Rect place = TeleporterPlace(index, monitor.w, monitor.h);
  const int x = monitor.x + place.x + place.w / 2, y = monitor.y + place.y + place.h / 2;
  if (drawsPointer) {
    const Rect tip{x, y, 8, 8};
    const Shot before = session.Grab(tip);
    session.Server().MovePointer(x, y);
    Await([&] { return Compare(before, session.Grab(tip)).pixels > 0; }, "the pointer drawn there",
          {&session.Prog()}, 5000ms);
  }
  session.Click(x, y);
  if (route == Route::kX11) session.Barrier(table);
  Park(session, monitor);
}

// Two rounds from the intro as a person plays them (Enter, the three
// teleporters, the reveal, Enter again), each screen awaited as a person
// sees it.
// `patience` is how long each screen may take (a program run under a leak
// checker is many times slower).
inline void PlayRounds(Session& session, const Rect& monitor, Glyphs& glyphs, int rounds,
                       bool drawsPointer, Route route, milliseconds patience = 10s) {
  AwaitScreen(
      session, monitor, [&](const Shot& s) { return IntroProblem(s, monitor, glyphs); }, "intro",
      patience);
  for (int round = 0; round < rounds; ++round) {
    session.Key(XK_Return);
    const Shot table = AwaitScreen(
        session, monitor, [&](const Shot& s) { return TableProblem(s, monitor); }, "table",
        patience);
    for (const int picture : {0, 1, 2}) {
      ClickTeleporter(session, table, monitor, picture, drawsPointer, route);
    }
    AwaitScreen(
        session, monitor,
        [&](const Shot& s) { return OnlyGreys(s, monitor) ? "" : "colours on the screen"; },
        "reveal", patience);
  }
}

}  // namespace e2e

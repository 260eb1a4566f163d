// The real program on the desktops people run: window managers with their
// panels, Wayland compositors natively and through XWayland, two monitors.
// Every desktop runs inside a private X server (tests/support/real_desktops.h), so
// XTest drives it and its screen is read as in every other end-to-end test.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "forms/rounding.h"
#include "screens/intro_screen.h"
#include "tests/support/played.h"
#include "tests/support/printing.h"
#include "tests/support/real_desktops.h"
#include "tests/support/screen_reading.h"
#include "tests/support/session.h"

namespace e2e {
namespace {

// Rows of the tables print by their names.
using testing_support::PrintTo;

struct DesktopCase {
  const char* name;
  Kind kind;
  Route route;
  bool drawsPointer = false;  // the compositor draws the pointer into its output
};

// ---------------------------------------------------------------------------
// Reading the program's screens on one monitor.

// Where the pointer waits while the screen is read: the monitor's bottom
// right-hand corner, where no screen draws. Compositors draw the pointer into
// the screen (and weston's pointer only clicks once it has been to a corner).
Rect PointerCorner(const Rect& monitor) {
  return Rect{monitor.Right() - 48, monitor.Bottom() - 48, 48, 48};
}

void Park(Session& session, const Rect& monitor) {
  session.Server().MovePointer(monitor.Right() - 1, monitor.Bottom() - 1);
}

// The screen with the pointer's corner of `monitor` painted black.
Shot Look(Session& session, const Rect& monitor) {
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
Shot AwaitScreen(Session& session, const Rect& monitor,
                 const std::function<std::string(const Shot&)>& problem, const std::string& what) {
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
      10s, 5ms);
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
std::string IntroProblem(const Shot& shot, const Rect& monitor, Glyphs& glyphs) {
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
std::string TableProblem(const Shot& shot, const Rect& monitor) {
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
void ClickTeleporter(Session& session, const Shot& table, const Rect& monitor, int index,
                     const DesktopCase& c) {
  const Rect place = TeleporterPlace(index, monitor.w, monitor.h);
  const int x = monitor.x + place.x + place.w / 2, y = monitor.y + place.y + place.h / 2;
  if (c.drawsPointer) {
    const Rect tip{x, y, 8, 8};
    const Shot before = session.Grab(tip);
    session.Server().MovePointer(x, y);
    Await([&] { return Compare(before, session.Grab(tip)).pixels > 0; }, "the pointer drawn there",
          {&session.Prog()}, 5000ms);
  }
  session.Click(x, y);
  if (c.route == Route::kX11) session.Barrier(table);
  Park(session, monitor);
}

// A window that is the monitor's rectangle where the program's window is an
// X window of the server (no window manager, or one on that server).
void ExpectWindowIsMonitor(Session& session, const Rect& monitor) {
  const Window window = session.WaitForWindow();
  EXPECT_EQ(session.Geometry(window), monitor);
  Window focus = None;
  int revert = 0;
  XGetInputFocus(session.X(), &focus, &revert);
  EXPECT_EQ(focus, window) << "the keyboard focus is elsewhere";
}

// ---------------------------------------------------------------------------
// Desktop x route x panel: the whole monitor, and a full round.

class OnDesktop : public testing::TestWithParam<DesktopCase> {};

TEST_P(OnDesktop, CoversTheMonitorAndPlaysARound) {
  const DesktopCase& c = GetParam();
  Session session(ServerOptions{.width = kWidth, .height = kHeight}, [&](XServer& server) {
    auto desktop =
        std::make_unique<RealDesktop>(server, c.kind, c.route, 1, MINDPEEK_DESKTOP_PROGRAM);
    server.MovePointer(kMonitor.Right() - 1, kMonitor.Bottom() - 1);
    return desktop;
  });
  Glyphs glyphs;
  const Rect& monitor = kMonitor;

  AwaitScreen(
      session, monitor, [&](const Shot& s) { return IntroProblem(s, monitor, glyphs); },
      "intro covering the monitor");
  if (c.route == Route::kX11) ExpectWindowIsMonitor(session, monitor);

  session.Key(XK_Return);
  const Shot table = AwaitScreen(
      session, monitor, [&](const Shot& s) { return TableProblem(s, monitor); }, "table");
  const Lattice lattice = *FindLattice(Crop(table, monitor));
  const TableReading read = ReadTable(table, lattice, glyphs);

  for (const int picture : {0, 2, 1}) ClickTeleporter(session, table, monitor, picture, c);
  const Shot reveal = AwaitScreen(
      session, monitor,
      [&](const Shot& s) { return OnlyGreys(s, monitor) ? "" : "colours on the screen"; },
      "reveal after the third teleporter");
  const Rect inside{lattice.cols.front().second, lattice.rows.front().second,
                    lattice.cols.back().first - lattice.cols.front().second,
                    lattice.rows.back().first - lattice.rows.front().second};
  const std::optional<Glyphs::Match> letter =
      glyphs.Read(InkMask(reveal, inside), Letters(), kSymbolPoints, 2);
  ASSERT_TRUE(letter) << "no readable letter on the reveal";
  for (const auto& column : read) {
    for (const CellReading& cell : column) {
      if (cell.number % 9 == 0) {
        EXPECT_EQ(cell.symbol, letter->text) << "the symbol of " << cell.number;
      }
    }
  }

  session.Key(XK_Return);
  AwaitScreen(
      session, monitor,
      [&](const Shot& s) {
        if (std::string wrong = TableProblem(s, monitor); !wrong.empty()) return wrong;
        const TableReading again = ReadTable(s, lattice, glyphs);
        for (int n = 0; n < 100; ++n) {
          const auto& a = read[static_cast<std::size_t>(n / 10)][static_cast<std::size_t>(n % 10)];
          const auto& b = again[static_cast<std::size_t>(n / 10)][static_cast<std::size_t>(n % 10)];
          if (a.number != b.number || a.symbol != b.symbol) return std::string();
        }
        return std::string("the table of round one");
      },
      "new table");

  session.Key(XK_Escape);
  EXPECT_EQ(session.Prog().WaitExit(2000ms), 0);
  EXPECT_EQ(session.Prog().Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, OnDesktop,
    testing::Values(
        DesktopCase{"NoWindowManager", Kind::kNoWindowManager, Route::kX11},
        DesktopCase{"OpenboxTint2", Kind::kOpenbox, Route::kX11},
        DesktopCase{"FluxboxToolbar", Kind::kFluxbox, Route::kX11},
        DesktopCase{"FluxboxStarting", Kind::kFluxboxStarting, Route::kX11},
        DesktopCase{"Xfwm4XfcePanel", Kind::kXfwm4, Route::kX11},
        DesktopCase{"MutterX11Tint2", Kind::kMutterX11, Route::kX11},
        DesktopCase{"MutterWaylandBothVariables", Kind::kMutterWayland, Route::kWayland, true},
        DesktopCase{"MutterWaylandOnly", Kind::kMutterWayland, Route::kWaylandOnly, true},
        DesktopCase{"MutterXWayland", Kind::kMutterWayland, Route::kXWayland, true},
        DesktopCase{"SwayWayland", Kind::kSway, Route::kWayland},
        DesktopCase{"SwayXWayland", Kind::kSway, Route::kXWayland},
        DesktopCase{"WestonWayland", Kind::kWeston, Route::kWayland, true},
        DesktopCase{"WestonXWayland", Kind::kWeston, Route::kXWayland, true}),
    testing_support::CaseName());

// ---------------------------------------------------------------------------
// Two monitors of different sizes x the pointer on each: the trick opens on
// the monitor the user is on, with the keyboard.

// Xorg's dummy driver with two outputs side by side, both on from the start.
std::string TwoMonitorXorgConfig() {
  const auto monitor = [](const char* name, const Rect& m, const char* extra) {
    const std::string mode = std::to_string(m.w) + "x" + std::to_string(m.h);
    // A mode line of the size at 60 Hz (the dummy driver shows any timing).
    const int hTotal = m.w + 160, vTotal = m.h + 30;
    const double clock = hTotal * vTotal * 60 / 1e6;
    return "Section \"Monitor\"\n  Identifier \"" + std::string(name) +
           "\"\n  HorizSync 5.0-1000.0\n  VertRefresh 5.0-200.0\n  Modeline \"" + mode + "\" " +
           std::to_string(clock) + " " + std::to_string(m.w) + " " + std::to_string(m.w + 40) +
           " " + std::to_string(m.w + 100) + " " + std::to_string(hTotal) + " " +
           std::to_string(m.h) + " " + std::to_string(m.h + 3) + " " + std::to_string(m.h + 9) +
           " " + std::to_string(vTotal) + "\n  Option \"PreferredMode\" \"" + mode + "\"\n" +
           extra + "EndSection\n";
  };
  return "Section \"Device\"\n  Identifier \"dummy\"\n  Driver \"dummy\"\n  VideoRam 65536\n"
         "  Option \"Monitor-DUMMY0\" \"left\"\n  Option \"Monitor-DUMMY1\" \"right\"\n"
         "EndSection\n" +
         monitor("left", kMonitor, "  Option \"Primary\" \"true\"\n") +
         monitor("right", kSecondMonitor,
                 "  Option \"Enable\" \"true\"\n  Option \"RightOf\" \"left\"\n") +
         "Section \"Screen\"\n  Identifier \"screen\"\n  Device \"dummy\"\n  Monitor \"left\"\n"
         "  DefaultDepth 24\n  SubSection \"Display\"\n    Depth 24\n    Virtual " +
         std::to_string(kSecondMonitor.Right()) + " " + std::to_string(kHeight) +
         "\n  EndSubSection\nEndSection\n";
}

// Xorg needs no privileges with the dummy driver, and as root it would take a
// console: it runs as the desktop's user, with its files in `dir`.
ServerOptions TwoMonitorXorg(const TempDir& dir) {
  const fs::path config = dir.Path() / "xorg.conf";
  Write(config, TwoMonitorXorgConfig());
  fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::others_read |
                                  fs::perms::others_exec | fs::perms::group_read |
                                  fs::perms::group_exec);
  if (geteuid() == 0 && chown(dir.Path().c_str(), kNobody, kNobody) != 0) Fail("cannot chown");
  ServerOptions options;
  if (geteuid() == 0)
    options.command = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  for (const std::string& word :
       {std::string("/usr/lib/xorg/Xorg"), std::string("-config"), config.string(),
        std::string("-displayfd"), std::string("3"), std::string("-noreset"),
        std::string("-nolisten"), std::string("tcp"), std::string("-novtswitch"),
        std::string("-sharevts"), std::string("-logfile"), (dir.Path() / "xorg.log").string(),
        std::string("-wr")}) {
    options.command.push_back(word);
  }
  return options;
}

struct MonitorCase {
  const char* name;
  Kind kind;
  Rect monitor;  // the one that holds the pointer
};

class TwoMonitors : public testing::TestWithParam<MonitorCase> {};

TEST_P(TwoMonitors, OpensFullScreenOnThePointersMonitorWithTheKeyboard) {
  const MonitorCase& c = GetParam();
  const bool wayland = c.kind == Kind::kSway;
  TempDir serverDir("mindpeek-xorg");
  const ServerOptions server =
      wayland ? ServerOptions{.width = kSecondMonitor.Right(), .height = kHeight}
              : TwoMonitorXorg(serverDir);
  Session session(server, [&](XServer& x) {
    auto desktop = std::make_unique<RealDesktop>(x, c.kind, wayland ? Route::kWayland : Route::kX11,
                                                 2, MINDPEEK_DESKTOP_PROGRAM);
    x.MovePointer(c.monitor.x + c.monitor.w / 2, c.monitor.y + c.monitor.h / 2);
    if (wayland) desktop->AwaitFocusedOutput(c.monitor.x == 0 ? "X11-1" : "X11-2");
    return desktop;
  });
  Glyphs glyphs;
  AwaitScreen(
      session, c.monitor, [&](const Shot& s) { return IntroProblem(s, c.monitor, glyphs); },
      "intro covering the pointer's monitor");
  if (!wayland) ExpectWindowIsMonitor(session, c.monitor);

  // The keys reach it: Enter shows the table there, Escape ends it.
  Park(session, c.monitor);
  session.Key(XK_Return);
  AwaitScreen(
      session, c.monitor, [&](const Shot& s) { return TableProblem(s, c.monitor); },
      "table on the pointer's monitor");
  session.Key(XK_Escape);
  EXPECT_EQ(session.Prog().WaitExit(2000ms), 0);
  EXPECT_EQ(session.Prog().Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Desktops, TwoMonitors,
                         testing::Values(MonitorCase{"Xfwm4Left", Kind::kXfwm4, kMonitor},
                                         MonitorCase{"Xfwm4Right", Kind::kXfwm4, kSecondMonitor},
                                         MonitorCase{"MutterX11Left", Kind::kMutterX11, kMonitor},
                                         MonitorCase{"MutterX11Right", Kind::kMutterX11,
                                                     kSecondMonitor},
                                         MonitorCase{"SwayLeft", Kind::kSway, kMonitor},
                                         MonitorCase{"SwayRight", Kind::kSway, kSecondMonitor}),
                         testing_support::CaseName());

}  // namespace
}  // namespace e2e

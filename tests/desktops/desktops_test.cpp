// The real program on the desktops people run: window managers with their
// panels, Wayland compositors natively and through XWayland, two monitors.
// Every desktop runs inside a private X server (tests/support/real_desktops.h), so
// XTest drives it and its screen is read as in every other end-to-end test.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "forms/rounding.h"
#include "screens/intro_screen.h"
#include "tests/desktops/on_screen.h"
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

// The libraries mapped into the program: on every route its pixels reach the
// screen without EGL, GL, a GL driver or LLVM. (libgbm and libwayland-egl
// are mapped with Debian's libSDL2, which the canvas's text needs; nothing
// of the program calls them, and they bring no driver.)
void ExpectNoGpuLibrary(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  ASSERT_TRUE(maps) << "no maps of the program";
  const std::regex gpu(
      R"(/(libEGL|libGL|libGLX|libGLES|libglapi|libOpenGL|libLLVM|libvulkan)[^/]*$|_dri\.so$)");
  std::set<std::string> found;
  int libraries = 0;
  for (std::string line; std::getline(maps, line);) {
    const std::size_t at = line.find('/');
    if (at == std::string::npos) continue;
    const std::string path = line.substr(at);
    libraries += path.find(".so") != std::string::npos;
    if (std::regex_search(path, gpu)) found.insert(path);
  }
  EXPECT_GT(libraries, 0) << "the maps list no library at all";
  for (const std::string& library : found) ADD_FAILURE() << "the program maps " << library;
}

// ---------------------------------------------------------------------------
// Desktop x route x panel: the whole monitor, and a full round.

class OnDesktop : public testing::TestWithParam<DesktopCase> {};

TEST_P(OnDesktop, CoversTheMonitorAndPlaysARound) {
  const DesktopCase& c = GetParam();
  RealDesktop* desktop = nullptr;
  Session session(ServerOptions{.width = kWidth, .height = kHeight}, [&](XServer& server) {
    auto made = std::make_unique<RealDesktop>(server, c.kind, c.route, 1, MINDPEEK_DESKTOP_PROGRAM);
    desktop = made.get();
    server.MovePointer(kMonitor.Right() - 1, kMonitor.Bottom() - 1);
    return made;
  });
  Glyphs glyphs;
  const Rect& monitor = kMonitor;

  AwaitScreen(
      session, monitor, [&](const Shot& s) { return IntroProblem(s, monitor, glyphs); },
      "intro covering the monitor");
  if (c.route == Route::kX11) ExpectWindowIsMonitor(session, monitor);
  ExpectNoGpuLibrary(session.Prog().Pid());
  if (c.kind == Kind::kSway && c.route == Route::kWayland) {
    // The compositor lists the window by its caption, and finds its desktop
    // entry (and so its icon) by the app id, the entry's name.
    const std::string tree = desktop->SwayTree();
    EXPECT_NE(tree.find("\"name\": \"Mindpeek\""), std::string::npos) << tree;
    EXPECT_NE(tree.find("\"app_id\": \"example.mindpeek.mindpeek\""), std::string::npos) << tree;
    EXPECT_NE(tree.find("\"fullscreen_mode\": 1"), std::string::npos) << tree;
  }

  session.Key(XK_Return);
  const Shot table = AwaitScreen(
      session, monitor, [&](const Shot& s) { return TableProblem(s, monitor); }, "table");
  const Lattice lattice = *FindLattice(Crop(table, monitor));
  const TableReading read = ReadTable(table, lattice, glyphs);

  for (const int picture : {0, 2, 1})
    ClickTeleporter(session, table, monitor, picture, c.drawsPointer, c.route);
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
// The compositor gone while the program shows a screen: one line and status
// 1 within a second, as when the X server goes; SIGTERM: status 0 and nothing
// printed, as on X11.

struct LostCase {
  const char* name;
  Kind kind;
  Screen screen;
  // Not the compositor but the program gets SIGTERM, as at log out: it ends
  // as with Escape.
  bool terminated = false;
};

class CompositorLost : public testing::TestWithParam<LostCase> {};

TEST_P(CompositorLost, EndsWithinASecondWithOneLine) {
  const LostCase& c = GetParam();
  const DesktopCase how{c.name, c.kind, Route::kWayland};
  RealDesktop* desktop = nullptr;
  Session session(ServerOptions{.width = kWidth, .height = kHeight}, [&](XServer& server) {
    auto made =
        std::make_unique<RealDesktop>(server, c.kind, how.route, 1, MINDPEEK_DESKTOP_PROGRAM);
    desktop = made.get();
    server.MovePointer(kMonitor.Right() - 1, kMonitor.Bottom() - 1);
    return made;
  });
  Glyphs glyphs;
  AwaitScreen(
      session, kMonitor, [&](const Shot& s) { return IntroProblem(s, kMonitor, glyphs); }, "intro");
  if (c.screen != Screen::kIntro) {
    session.Key(XK_Return);
    const Shot table = AwaitScreen(
        session, kMonitor, [&](const Shot& s) { return TableProblem(s, kMonitor); }, "table");
    if (c.screen == Screen::kReveal) {
      for (const int picture : {0, 1, 2})
        ClickTeleporter(session, table, kMonitor, picture, false, how.route);
      AwaitScreen(
          session, kMonitor,
          [&](const Shot& s) { return OnlyGreys(s, kMonitor) ? "" : "colours on the screen"; },
          "reveal");
    }
  }

  if (c.terminated) {
    ASSERT_EQ(kill(session.Prog().Pid(), SIGTERM), 0);
  } else {
    ASSERT_EQ(kill(desktop->CompositorPid(), SIGKILL), 0);
  }
  const std::optional<int> status = session.Prog().WaitExit(1000ms);
  ASSERT_TRUE(status) << "still running a second after the signal";
  if (c.terminated) {
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(session.Prog().Stderr(), "");
    return;
  }
  EXPECT_EQ(*status, 1) << "128 + n would be a signal (a crash or a core dump)";
  EXPECT_EQ(session.Prog().Stderr(),
            "mindpeek: display lost: the connection to the compositor was closed\n");
}

INSTANTIATE_TEST_SUITE_P(
    Wayland, CompositorLost,
    testing::Values(LostCase{"SwayKilledOnTheIntro", Kind::kSway, Screen::kIntro},
                    LostCase{"SwayKilledOnTheTable", Kind::kSway, Screen::kTable},
                    LostCase{"SwayKilledOnTheReveal", Kind::kSway, Screen::kReveal},
                    LostCase{"SigtermOnTheTable", Kind::kSway, Screen::kTable, true}),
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

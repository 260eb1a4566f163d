// Start-up on the real desktops of the tests: exec to the intro fully on
// screen, for Mindpeek and for the bare SDL yardsticks on the same desktop
// (and on Wayland the bare wl_shm window), alternating, with the peak RSS on
// the intro. Medians and ratios.
//
//   build/bench/desktop_startup [RUNS] [DESKTOP...]
//
// Each desktop is started once in a private Xvfb (tests/support/real_desktops.h),
// and every program is run on it as the tests run Mindpeek (the same user,
// environment and route). "Fully on screen" is four rows of the monitor as
// they stand once the program has settled (learned from a first run): the
// top and bottom rows with ink, the middle row and the last row, polled
// every millisecond. Between two runs the desktop is back on the screen.
// Nothing waits a fixed time: the desktop is taken once its screen is still,
// a first run's screen once the program has drawn and its screen is still,
// the peak memory once the program waits for input.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/support/deadline.h"
#include "tests/support/proc.h"
#include "tests/support/real_desktops.h"
#include "tests/support/session.h"

namespace {

using namespace e2e;

struct Case {
  const char* name;
  Kind kind;
  Route route;
  // The monitor in device pixels and its scale: on Wayland the output's, on
  // X11 the Xft.dpi that the desktop names (96 x scale).
  Output output = {};
};

// The desktop's scale 2 on a 2732 x 1536 monitor (1366 x 768 logical).
constexpr Output kScale2{2 * kWidth, 2 * kHeight, 2};

constexpr Case kCases[] = {
    {"NoWindowManager", Kind::kNoWindowManager, Route::kX11},
    {"OpenboxTint2", Kind::kOpenbox, Route::kX11},
    {"Xfwm4XfcePanel", Kind::kXfwm4, Route::kX11},
    {"MutterX11Tint2", Kind::kMutterX11, Route::kX11},
    {"MutterWaylandBothVariables", Kind::kMutterWayland, Route::kWayland},
    {"MutterXWayland", Kind::kMutterWayland, Route::kXWayland},
    {"SwayWayland", Kind::kSway, Route::kWayland},
    {"SwayXWayland", Kind::kSway, Route::kXWayland},
    {"WestonWayland", Kind::kWeston, Route::kWayland},
    {"WestonXWayland", Kind::kWeston, Route::kXWayland},
    {"NoWindowManagerScale2", Kind::kNoWindowManager, Route::kX11, kScale2},
    {"MutterWaylandScale2", Kind::kMutterWayland, Route::kWayland, kScale2},
    {"SwayWaylandScale2", Kind::kSway, Route::kWayland, kScale2},
};

struct Contender {
  const char* name;
  const char* binary;
  const char* arguments;
  bool waylandOnly = false;  // runs only where the route is the compositor's own
};

// On Wayland the SDL yardsticks go through XWayland (SDL's own Wayland window
// is not Mindpeek's route there); the floor is the bare wl_shm window.
constexpr Contender kContenders[] = {
    {"bare", YARDSTICK_WINDOW, "Yardstick"},
    {"text", YARDSTICK_TEXT, "Yardstick"},
    {"mindpeek", MINDPEEK_PROGRAM, ""},
    {"wl_shm", WAYLAND_YARDSTICK, "", true},
};

using Row = std::pair<int, std::vector<Rgb>>;

std::vector<Rgb> RowOf(const XServer& server, int y) {
  return server.Grab(Rect{0, y, server.Screen().w, 1}).pixels;
}

bool Matches(const XServer& server, const std::vector<Row>& rows) {
  return std::all_of(rows.begin(), rows.end(),
                     [&](const Row& row) { return RowOf(server, row.first) == row.second; });
}

// The rows that tell the settled screen: the topmost and bottommost rows that
// differ from the desktop without the program, the middle row, the last row.
std::vector<Row> Learn(const Shot& settled, const Shot& desktop) {
  const Rect monitor = settled.area;
  int top = -1, bottom = -1;
  for (int y = 0; y < monitor.h; ++y) {
    for (int x = 0; x < monitor.w; ++x) {
      if (settled.At(x, y) == desktop.At(x, y)) continue;
      if (top < 0) top = y;
      bottom = y;
      break;
    }
  }
  std::vector<Row> rows;
  for (const int y : {top, bottom, monitor.h / 2, monitor.h - 1}) {
    if (y < 0) continue;
    const auto begin = settled.pixels.begin() + static_cast<std::ptrdiff_t>(y) * monitor.w;
    rows.emplace_back(y, std::vector<Rgb>(begin, begin + monitor.w));
  }
  return rows;
}

// The monitor once it has shown the same for `quiet` (a panel, a pointer, a
// compositor's first frames, a window manager's moves all come before).
Shot Still(const XServer& server, const Rect& monitor, milliseconds quiet) {
  Shot shot = server.Grab(monitor);
  auto since = Clock::now();
  const bool still = PollUntil(
      [&] {
        Shot now = server.Grab(monitor);
        if (Compare(now, shot).pixels > 0) {
          shot = std::move(now);
          since = Clock::now();
        }
        return Clock::now() - since >= quiet;
      },
      10000ms, 5ms);
  if (!still) Fail("the screen never stands still");
  return shot;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void Measure(const Case& c, int runs) {
  const Rect monitor{0, 0, c.output.width, c.output.height};
  const bool x11 = c.route == Route::kX11;
  XServer server(ServerOptions{.width = monitor.w, .height = monitor.h});
  const DesktopDpi dpi(server.Name(), x11 && c.output.scale != 1 ? 96 * c.output.scale : 0);
  RealDesktop desktop(server, c.kind, c.route, 1, MINDPEEK_PROGRAM,
                      x11 ? Output{monitor.w, monitor.h, 1} : c.output);
  server.MovePointer(monitor.Right() - 1, monitor.Bottom() - 1);
  const Shot bare = Still(server, monitor, 200ms);

  const bool wayland = c.route == Route::kWayland || c.route == Route::kWaylandOnly;
  std::vector<Contender> contenders;
  for (const Contender& who : kContenders) {
    if (wayland || !who.waylandOnly) contenders.push_back(who);
  }
  std::map<std::string, std::vector<Row>> learned;
  std::map<std::string, std::vector<double>> startup, rss;
  for (int round = -1; round < runs; ++round) {
    for (std::size_t k = 0; k < contenders.size(); ++k) {
      // Round -1 learns; then the order rotates, so that none always goes first.
      const Contender& who =
          contenders[(k + static_cast<std::size_t>(round + 1)) % contenders.size()];
      const std::string command = desktop.Command(who.binary, who.arguments);
      const auto start = Clock::now();
      Program program(command, server.Name());
      if (round < 0) {
        // Its screen drawn, and no window manager or compositor moving it
        // any more.
        Await([&] { return Compare(server.Grab(monitor), bare).pixels > 0; },
              std::string(who.name) + " drawn on " + c.name, {&program}, 10000ms);
        learned[who.name] = Learn(Still(server, monitor, 300ms), bare);
      } else {
        Await([&] { return Matches(server, learned[who.name]); },
              std::string(who.name) + " on " + c.name, {&program}, 10000ms);
        const auto shown = Clock::now();
        startup[who.name].push_back(
            std::chrono::duration<double, std::milli>(shown - start).count());
        // The intro's peak, once the program waits for input.
        Await([&] { return State(program.Pid()) == 'S'; }, "the program idle", {&program}, 10000ms);
        rss[who.name].push_back(static_cast<double>(StatusKb(program.Pid(), "VmHWM")));
      }
      kill(program.Pid(), SIGTERM);
      program.WaitExit(3000ms);
      // The desktop again, so that the next run starts from it.
      Await([&] { return !Matches(server, learned[who.name]); }, "the desktop back", {}, 10000ms);
    }
  }
  const double text = Median(startup["text"]), mindpeek = Median(startup["mindpeek"]);
  std::printf(
      "%-28s bare %7.1f ms  text %7.1f ms  mindpeek %7.1f ms  ratio %.2f   rss kB: bare %.0f "
      "text %.0f mindpeek %.0f (%.2f)\n",
      c.name, Median(startup["bare"]), text, mindpeek, mindpeek / text, Median(rss["bare"]),
      Median(rss["text"]), Median(rss["mindpeek"]), Median(rss["mindpeek"]) / Median(rss["text"]));
  if (wayland) {
    std::printf("%-28s wl_shm %7.1f ms  mindpeek %.2f x; rss kB: wl_shm %.0f, mindpeek %.2f x\n",
                "", Median(startup["wl_shm"]), mindpeek / Median(startup["wl_shm"]),
                Median(rss["wl_shm"]), Median(rss["mindpeek"]) / Median(rss["wl_shm"]));
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
  std::vector<std::string> wanted(argv + std::min(argc, 2), argv + argc);
  std::printf("%d runs each, medians; %ld cores; load average %s\n", runs,
              sysconf(_SC_NPROCESSORS_ONLN), LoadAverage().c_str());
  for (const Case& c : kCases) {
    if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), c.name) == wanted.end()) {
      continue;
    }
    try {
      Measure(c, runs);
    } catch (const std::exception& e) {
      std::printf("%-28s failed: %s\n", c.name, e.what());
      return 1;
    }
  }
  std::printf("load average %s\n", LoadAverage().c_str());
  return 0;
}

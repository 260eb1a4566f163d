// Watches a program's window on the X server itself (Xlib), for the start-up,
// memory, idle and storm measurements.
//
//   xwatch learn --title T --probes FILE [--settle MS] -- PROGRAM [ARGS...]
//       Runs PROGRAM until its window has settled (MS after it appears, 1000
//       by default) and keeps a few rows of its pixels (the topmost and
//       bottommost rows with ink, the middle row and the last row) as the
//       picture of "fully on screen".
//   xwatch start --title T --probes FILE [--settle MS] -- PROGRAM [ARGS...]
//       Times from exec until a viewable top-level window titled T shows all
//       the learned rows, then reads the peak RSS (VmHWM) after MS more
//       milliseconds (500 by default) on that screen. Prints
//       "startup_ms=... mapped_ms=... vmhwm_kb=...".
//   xwatch tour [--seconds S] [--settle MS] [--screen WxHxD] -- PROGRAM [ARGS...]
//       Plays a round of Mindpeek on an X server of its own (the tests'
//       harness and its driver of a round): intro, Enter, the three
//       teleporters, Escape. On each screen, MS (500 by default) after it is
//       shown, it counts the CPU ticks spent in S seconds of waiting.
//   xwatch storm (--clicks N | --keys N) [--queued] [--screen WxHxD] -- PROGRAM [ARGS...]
//       Plays Mindpeek to the table on an X server of its own, then sends N
//       clicks on the left teleporter or N presses of Enter (which the table
//       ignores) as fast as the X server takes them, and Escape right behind
//       them; with --queued the program is stopped while they come, so that
//       all of them wait for it at once. Prints "intro_rss_kb=...
//       peak_rss_kb=... exit_ms=... exit=..." (exit_ms from Escape, or from
//       resuming, to the end; peak from the kernel's count at the end;
//       exit=none if Escape did not end it within 30 s).
// The screen of tour and storm is MINDPEEK_BENCH_SCREEN's (1920x1080x24 by
// default) unless --screen says otherwise, and its desktop names the DPI in
// MINDPEEK_BENCH_DPI if that is set. learn and start use the X server that
// DISPLAY names.
//
// For learn and start, the X server's root must not be black (Xvfb -wr): an
// unpainted window shows the root through it, so painting can be told from
// mapping.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/deadline.h"
#include "tests/support/played.h"
#include "tests/support/proc.h"
#include "tests/support/process.h"
#include "tests/support/session.h"
#include "tests/support/storms.h"

namespace {

constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;

using e2e::Fail;
using e2e::milliseconds;

double Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void SleepMs(double ms) {
  timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(std::fmod(ms, 1000.0) * 1e6)};
  while (nanosleep(&ts, &ts) != 0) {
  }
}

// Windows may vanish between XQueryTree and the next request.
int IgnoreXErrors(Display*, XErrorEvent*) {
  return 0;
}

struct Options {
  std::string mode;
  std::string title;
  std::string probes;
  std::string screen;
  double settleMs = -1;  // each mode has its own default
  double seconds = 0;
  int clicks = 0;
  int keys = 0;
  bool queued = false;
  char** program = nullptr;
};

Options Parse(int argc, char** argv) {
  if (argc < 2) Fail("usage: xwatch learn|start|tour|storm [...] -- PROGRAM [ARGS...]");
  Options o;
  o.mode = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Fail("missing value after " + a);
      return argv[++i];
    };
    if (a == "--") {
      o.program = argv + i + 1;
      break;
    } else if (a == "--title") {
      o.title = value();
    } else if (a == "--probes") {
      o.probes = value();
    } else if (a == "--screen") {
      o.screen = value();
    } else if (a == "--settle") {
      o.settleMs = std::stod(value());
    } else if (a == "--seconds") {
      o.seconds = std::stod(value());
    } else if (a == "--clicks") {
      o.clicks = std::stoi(value());
    } else if (a == "--keys") {
      o.keys = std::stoi(value());
    } else if (a == "--queued") {
      o.queued = true;
    } else {
      Fail("unknown option " + a);
    }
  }
  if (!o.program || !o.program[0]) Fail("no program given after --");
  const bool ownServer = o.mode == "tour" || o.mode == "storm";
  if (o.title.empty() && !ownServer) Fail("--title is required");
  if (o.settleMs < 0) o.settleMs = o.mode == "learn" ? 1000 : 500;
  return o;
}

// A figure of /proc/PID/status in KiB ("VmRSS" now, "VmHWM" the peak so far).
long StatusKb(pid_t pid, const char* key) {
  const long kb = e2e::StatusKb(pid, key);
  if (kb < 0) Fail(std::string("no ") + key + " in /proc/PID/status");
  return kb;
}

// The program, run directly (no shell between), so that start-up is timed
// from its own exec.
std::vector<std::string> Words(char** argv) {
  std::vector<std::string> words;
  for (char** word = argv; *word; ++word) words.emplace_back(*word);
  return words;
}

class Screen {
 public:
  Screen() {
    display_ = XOpenDisplay(nullptr);
    if (!display_) Fail("cannot open the display (DISPLAY unset?)");
    XSetErrorHandler(IgnoreXErrors);
  }
  ~Screen() { XCloseDisplay(display_); }
  Display* X() const { return display_; }

  // A viewable child of the root titled `title`.
  std::optional<Window> Find(const std::string& title) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
      return std::nullopt;
    }
    std::optional<Window> found;
    for (unsigned i = 0; i < count && !found; ++i) {
      XWindowAttributes attributes{};
      if (!XGetWindowAttributes(display_, children[i], &attributes) ||
          attributes.map_state != IsViewable) {
        continue;
      }
      char* name = nullptr;
      if (XFetchName(display_, children[i], &name) && name) {
        if (title == name) found = children[i];
        XFree(name);
      }
    }
    if (children) XFree(children);
    return found;
  }

  Window WaitFor(const std::string& title, e2e::Program& child, milliseconds timeout) {
    const bool found = e2e::PollUntil(
        [&] {
          if (auto w = Find(title)) {
            window_ = *w;
            return true;
          }
          if (auto status = child.WaitExit(milliseconds(0))) {
            Fail("the program ended with status " + std::to_string(*status));
          }
          return false;
        },
        timeout, milliseconds(1));
    if (!found) Fail("no viewable window titled \"" + title + "\"");
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, window_, &attributes);
    width_ = attributes.width;
    height_ = attributes.height;
    return window_;
  }

  int Width() const { return width_; }
  int Height() const { return height_; }

  // Pixels of a rectangle of the window, 0xRRGGBB, row by row.
  std::vector<std::uint32_t> Grab(int x, int y, int w, int h) {
    std::vector<std::uint32_t> pixels;
    XImage* image = XGetImage(display_, window_, x, y, static_cast<unsigned>(w),
                              static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (!image) return pixels;
    pixels.reserve(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int j = 0; j < h; ++j) {
      for (int i = 0; i < w; ++i) {
        pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, i, j)) & 0xFFFFFFu);
      }
    }
    XDestroyImage(image);
    return pixels;
  }
  std::vector<std::uint32_t> Row(int y) { return Grab(0, y, width_, 1); }

 private:
  Display* display_;
  Window window_ = 0;
  int width_ = 0;
  int height_ = 0;
};

bool IsInk(std::uint32_t p) {
  return p != kBlack && p != kWhite;
}

struct Probes {
  int width = 0;
  int height = 0;
  std::vector<std::pair<int, std::vector<std::uint32_t>>> rows;
};

void WriteProbes(const std::string& path, const Probes& p) {
  std::ofstream out(path);
  out << p.width << ' ' << p.height << '\n';
  for (const auto& [y, pixels] : p.rows) {
    out << y;
    for (std::uint32_t v : pixels) out << ' ' << std::hex << v << std::dec;
    out << '\n';
  }
  if (!out) Fail("cannot write " + path);
}

Probes ReadProbes(const std::string& path) {
  std::ifstream in(path);
  Probes p;
  if (!(in >> p.width >> p.height)) Fail("cannot read " + path);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    int y = 0;
    fields >> y;
    std::vector<std::uint32_t> pixels;
    for (std::uint32_t v; fields >> std::hex >> v;) pixels.push_back(v);
    p.rows.emplace_back(y, std::move(pixels));
  }
  return p;
}

int Learn(const Options& o) {
  if (o.probes.empty()) Fail("--probes is required");
  Screen screen;
  e2e::Program child(Words(o.program));
  screen.WaitFor(o.title, child, milliseconds(10000));
  SleepMs(o.settleMs);
  const int w = screen.Width(), h = screen.Height();
  const std::vector<std::uint32_t> all = screen.Grab(0, 0, w, h);
  if (all.size() != static_cast<size_t>(w) * static_cast<size_t>(h)) Fail("cannot read the window");
  int top = -1, bottom = -1;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (IsInk(all[static_cast<size_t>(y * w + x)])) {
        if (top < 0) top = y;
        bottom = y;
        break;
      }
    }
  }
  Probes p{w, h, {}};
  for (int y : {top, bottom, h / 2, h - 1}) {
    if (y < 0) continue;
    const auto begin = all.begin() + static_cast<std::ptrdiff_t>(y) * w;
    p.rows.emplace_back(y, std::vector<std::uint32_t>(begin, begin + w));
  }
  const auto& last = p.rows.back().second;
  if (std::count(last.begin(), last.end(), kWhite) == w) Fail("the window was never painted");
  WriteProbes(o.probes, p);
  child.Stop(milliseconds(2000));
  std::printf("learned %dx%d, ink rows %d..%d\n", w, h, top, bottom);
  return 0;
}

int Start(const Options& o) {
  if (o.probes.empty()) Fail("--probes is required");
  const Probes p = ReadProbes(o.probes);
  Screen screen;
  const double t0 = Now();
  e2e::Program child(Words(o.program));
  screen.WaitFor(o.title, child, milliseconds(10000));
  const double mapped = Now();
  if (screen.Width() != p.width || screen.Height() != p.height) Fail("the window's size changed");
  const bool shown = e2e::PollUntil(
      [&] {
        const bool all = std::all_of(p.rows.begin(), p.rows.end(), [&](const auto& row) {
          return screen.Row(row.first) == row.second;
        });
        if (!all) {
          if (auto status = child.WaitExit(milliseconds(0))) {
            Fail("the program ended with status " + std::to_string(*status));
          }
        }
        return all;
      },
      milliseconds(10000), milliseconds(1));
  if (!shown) Fail("the window never showed the learned picture");
  const double painted = Now();
  SleepMs(o.settleMs);
  const long peak = StatusKb(child.Pid(), "VmHWM");
  child.Stop(milliseconds(2000));
  std::printf("startup_ms=%.2f mapped_ms=%.2f vmhwm_kb=%ld\n", (painted - t0) * 1000,
              (mapped - t0) * 1000, peak);
  return 0;
}

// The command that starts `program` through the harness's shell, each word
// quoted whole.
std::string Launch(char** program) {
  std::string command;
  for (char** word = program; *word; ++word) {
    if (!command.empty()) command += ' ';
    command += e2e::ShellQuoted(*word);
  }
  return command;
}

// The X server of tour and storm: --screen, else MINDPEEK_BENCH_SCREEN, else
// 1920x1080x24; with the DPI of MINDPEEK_BENCH_DPI.
e2e::ServerOptions Server(const Options& o) {
  const char* bench = std::getenv("MINDPEEK_BENCH_SCREEN");
  const std::string screen = !o.screen.empty() ? o.screen
                             : bench && *bench ? bench
                                               : "1920x1080x24";
  e2e::ServerOptions server;
  if (std::sscanf(screen.c_str(), "%dx%dx%d", &server.width, &server.height, &server.depth) != 3) {
    Fail("the screen " + screen + " is not WIDTHxHEIGHTxDEPTH");
  }
  if (const char* dpi = std::getenv("MINDPEEK_BENCH_DPI"); dpi && *dpi) server.dpi = std::atoi(dpi);
  return server;
}

int Tour(const Options& o) {
  e2e::Session session(Launch(o.program), Server(o));
  const pid_t pid = session.Prog().Pid();
  std::string report;
  auto onScreen = [&](const char* name) {
    SleepMs(o.settleMs);
    if (o.seconds > 0) {
      const long before = e2e::CpuTicks(pid);
      SleepMs(o.seconds * 1000);
      report += std::string(name) + "_ticks=" + std::to_string(e2e::CpuTicks(pid) - before) + " ";
    }
  };

  const e2e::Shot intro = session.WaitForFirstPaint();
  onScreen("intro");
  const e2e::Shot table = e2e::EnterTable(session, intro);
  onScreen("table");
  e2e::ClickToReveal(session, table);
  onScreen("reveal");

  session.Key(XK_Escape);
  const std::optional<int> status = session.Prog().WaitExit(std::chrono::seconds(5));
  if (!status) Fail("Escape did not end the program");
  std::printf("%sseconds=%g exit=%d\n", report.c_str(), o.seconds, *status);
  return *status == 0 ? 0 : 1;
}

int Storm(const Options& o) {
  if ((o.clicks > 0) == (o.keys > 0)) Fail("storm takes one of --clicks N and --keys N");
  e2e::Session session(Launch(o.program), Server(o));
  const pid_t pid = session.Prog().Pid();
  const e2e::Shot intro = session.WaitForFirstPaint();
  SleepMs(o.settleMs);
  const long introKb = StatusKb(pid, "VmRSS");
  const e2e::Shot table = e2e::EnterTable(session, intro);
  SleepMs(o.settleMs);

  if (o.queued) kill(pid, SIGSTOP);
  if (o.clicks > 0) {
    e2e::SendClicks(session.X(), {e2e::TeleporterPlace(0, table.area.w, table.area.h)}, o.clicks);
  } else {
    e2e::SendKeys(session.X(), XK_Return, o.keys);
  }
  session.Key(XK_Escape);
  if (o.queued) kill(pid, SIGCONT);
  const double sent = Now();
  const std::optional<int> status = session.Prog().WaitExit(std::chrono::seconds(30));
  const double ended = Now();
  if (!status) {
    std::printf("intro_rss_kb=%ld peak_rss_kb=%ld exit_ms=none exit=none\n", introKb,
                StatusKb(pid, "VmHWM"));
    return 1;
  }
  std::printf("intro_rss_kb=%ld peak_rss_kb=%ld exit_ms=%.0f exit=%d\n", introKb,
              session.Prog().PeakRssKb(), (ended - sent) * 1000, *status);
  return *status == 0 ? 0 : 1;
}

int Run(int argc, char** argv) {
  const Options o = Parse(argc, argv);
  if (o.mode == "learn") return Learn(o);
  if (o.mode == "start") return Start(o);
  if (o.mode == "tour") return Tour(o);
  if (o.mode == "storm") return Storm(o);
  Fail("unknown mode " + o.mode);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "xwatch: %s\n", e.what());
    return 2;
  }
}

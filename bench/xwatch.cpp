// Watches a program's window on the X server itself (Xlib), for the start-up,
// memory and idle measurements and for screenshots of the three screens.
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
//   xwatch tour --title T [--seconds S] [--out DIR] [--settle MS] -- PROGRAM [ARGS...]
//       Drives Mindpeek through intro, Enter, the three teleporter clicks and
//       Escape with XTest. On each screen, MS (500 by default) after it is
//       shown, it counts the CPU ticks spent in S seconds of waiting and/or
//       writes DIR/<screen>.ppm.
//   xwatch storm --title T (--clicks N | --keys N) [--queued] -- PROGRAM [ARGS...]
//       Drives Mindpeek to the table, then sends N clicks on the left
//       teleporter or N presses of Enter (which the table ignores) as fast as
//       the X server takes them, and Escape right behind them; with --queued
//       the program is stopped while they come, so that all of them wait for
//       it at once. Prints "intro_rss_kb=... peak_rss_kb=... exit_ms=...
//       exit=..." (exit_ms from Escape, or from resuming, to the end; peak
//       from the kernel's count at the end; exit=none if Escape did not end
//       it within 30 s).
//
// The X server's root must not be black (Xvfb -wr): an unpainted window shows
// the root through it, so painting can be told from mapping.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr int kPictureSide = 126;
constexpr int kPictureMargin = 16;

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "xwatch: %s\n", why.c_str());
  std::exit(2);
}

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
  std::string out;
  double settleMs = -1;  // each mode has its own default
  double seconds = 0;
  int clicks = 0;
  int keys = 0;
  bool queued = false;
  char** program = nullptr;
};

Options Parse(int argc, char** argv) {
  if (argc < 2) Fail("usage: xwatch learn|start|tour|storm --title T [...] -- PROGRAM [ARGS...]");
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
    } else if (a == "--out") {
      o.out = value();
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
  if (o.title.empty()) Fail("--title is required");
  if (o.settleMs < 0) o.settleMs = o.mode == "learn" ? 1000 : 500;
  return o;
}

class Child {
 public:
  explicit Child(char** argv) {
    pid_ = fork();
    if (pid_ < 0) Fail("fork failed");
    if (pid_ == 0) {
      execvp(argv[0], argv);
      std::perror(argv[0]);
      _exit(127);
    }
  }
  ~Child() { Stop(); }
  pid_t Pid() const { return pid_; }

  // The exit status once it has ended, without waiting.
  std::optional<int> Ended() {
    if (status_) return status_;
    int status = 0;
    rusage usage{};
    if (wait4(pid_, &status, WNOHANG, &usage) == pid_) {
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      // The most it ever held, this watcher's own memory before the exec
      // included (a few MB, less than any program here).
      endedPeakKb_ = usage.ru_maxrss;
    }
    return status_;
  }

  std::optional<int> WaitEnd(double seconds) {
    for (const double until = Now() + seconds; Now() < until; SleepMs(1)) {
      if (auto s = Ended()) return s;
    }
    return std::nullopt;
  }

  void Stop() {
    if (Ended()) return;
    kill(pid_, SIGTERM);
    if (WaitEnd(2)) return;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    status_ = 137;
  }

  // utime + stime, in clock ticks.
  long Ticks() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = all.rfind(')');
    if (close == std::string::npos) Fail("cannot read /proc/PID/stat");
    std::istringstream fields(all.substr(close + 2));
    std::vector<std::string> f;
    for (std::string s; fields >> s;) f.push_back(s);
    // After the command: state is field 3, utime 14, stime 15.
    if (f.size() < 13) Fail("short /proc/PID/stat");
    return std::stol(f[11]) + std::stol(f[12]);
  }

  // The kernel's peak once it has ended.
  long EndedPeakKb() const { return endedPeakKb_; }

  long RssKb(const char* key = "VmRSS:") const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    const std::string wanted(key);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind(wanted, 0) == 0) return std::stol(line.substr(wanted.size()));
    }
    Fail("no " + wanted + " in /proc/PID/status");
  }

  long PeakRssKb() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    Fail("no VmHWM in /proc/PID/status");
  }

 private:
  pid_t pid_;
  std::optional<int> status_;
  long endedPeakKb_ = 0;
};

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

  Window WaitFor(const std::string& title, Child& child, double seconds) {
    for (const double until = Now() + seconds; Now() < until; SleepMs(1)) {
      if (auto w = Find(title)) {
        window_ = *w;
        XWindowAttributes attributes{};
        XGetWindowAttributes(display_, window_, &attributes);
        width_ = attributes.width;
        height_ = attributes.height;
        return window_;
      }
      if (auto status = child.Ended())
        Fail("the program ended with status " + std::to_string(*status));
    }
    Fail("no viewable window titled \"" + title + "\"");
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

  void Key(KeySym sym) {
    const KeyCode code = XKeysymToKeycode(display_, sym);
    XTestFakeKeyEvent(display_, code, True, 0);
    XTestFakeKeyEvent(display_, code, False, 0);
    XSync(display_, False);
  }

  // `presses` presses and releases of `sym`, as fast as the server takes them.
  void Keys(KeySym sym, int presses) {
    const KeyCode code = XKeysymToKeycode(display_, sym);
    for (int i = 0; i < presses; ++i) {
      XTestFakeKeyEvent(display_, code, True, 0);
      XTestFakeKeyEvent(display_, code, False, 0);
      if (i % 1000 == 0) XFlush(display_);
    }
    XSync(display_, False);
  }

  // `clicks` clicks at (x, y) of the window, as fast as the server takes them.
  void Clicks(int x, int y, int clicks) {
    MoveTo(x, y);
    for (int i = 0; i < clicks; ++i) {
      XTestFakeButtonEvent(display_, 1, True, 0);
      XTestFakeButtonEvent(display_, 1, False, 0);
      if (i % 1000 == 0) XFlush(display_);
    }
    XSync(display_, False);
  }

  void MoveTo(int x, int y) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, window_, &attributes);
    XTestFakeMotionEvent(display_, DefaultScreen(display_), attributes.x + x, attributes.y + y, 0);
    XSync(display_, False);
  }

  void Click(int x, int y) {
    MoveTo(x, y);
    XTestFakeButtonEvent(display_, 1, True, 0);
    XTestFakeButtonEvent(display_, 1, False, 0);
    XSync(display_, False);
  }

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
  Child child(o.program);
  screen.WaitFor(o.title, child, 10);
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
  std::printf("learned %dx%d, ink rows %d..%d\n", w, h, top, bottom);
  return 0;
}

int Start(const Options& o) {
  if (o.probes.empty()) Fail("--probes is required");
  const Probes p = ReadProbes(o.probes);
  Screen screen;
  const double t0 = Now();
  Child child(o.program);
  screen.WaitFor(o.title, child, 10);
  const double mapped = Now();
  if (screen.Width() != p.width || screen.Height() != p.height) Fail("the window's size changed");
  for (const double until = Now() + 10;; SleepMs(1)) {
    bool all = true;
    for (const auto& [y, pixels] : p.rows) {
      if (screen.Row(y) != pixels) {
        all = false;
        break;
      }
    }
    if (all) break;
    if (Now() > until) Fail("the window never showed the learned picture");
    if (auto status = child.Ended())
      Fail("the program ended with status " + std::to_string(*status));
  }
  const double painted = Now();
  SleepMs(o.settleMs);
  const long peak = child.PeakRssKb();
  std::printf("startup_ms=%.2f mapped_ms=%.2f vmhwm_kb=%ld\n", (painted - t0) * 1000,
              (mapped - t0) * 1000, peak);
  return 0;
}

// Polls until `done` holds, for at most 10 s.
template <typename Done>
void Await(const char* what, Child& child, Done done) {
  for (const double until = Now() + 10; !done(); SleepMs(2)) {
    if (Now() > until) Fail(std::string("timed out waiting for ") + what);
    if (auto status = child.Ended())
      Fail("the program ended with status " + std::to_string(*status));
  }
}

void WritePpm(const std::string& path, int w, int h, const std::vector<std::uint32_t>& pixels) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << w << ' ' << h << "\n255\n";
  for (std::uint32_t p : pixels) {
    const char rgb[3] = {static_cast<char>(p >> 16), static_cast<char>(p >> 8),
                         static_cast<char>(p)};
    out.write(rgb, 3);
  }
  if (!out) Fail("cannot write " + path);
}

// The places of Mindpeek's screens that tell which one is shown.
class Screens {
 public:
  Screens(Screen& screen, Child& child) : screen_(screen), child_(child) {
    const int w = screen.Width(), h = screen.Height(), side = kPictureSide;
    // Centres of the three pictures where the table screen places them.
    pictures_[0] = {kPictureMargin + side / 2, (h - side) / 2 + side / 2};
    pictures_[1] = {(w - side) / 2 + side / 2, h - side - kPictureMargin + side / 2};
    pictures_[2] = {w - side - kPictureMargin + side / 2, (h - side) / 2 + side / 2};
  }

  const std::array<std::array<int, 2>, 3>& Pictures() const { return pictures_; }

  void AwaitIntro() {
    Await("the intro", child_, [&] {
      const auto last = screen_.Row(screen_.Height() - 1);
      return !last.empty() && std::count(last.begin(), last.end(), kWhite) == 0;
    });
  }

  // Enter on the intro, and the table once its first picture shows.
  void EnterTable() {
    screen_.MoveTo(screen_.Width() / 2, screen_.Height() / 2);
    screen_.Key(XK_Return);
    Await("the table", child_, [&] {
      const auto area = FirstPicture();
      return std::any_of(area.begin(), area.end(), [](std::uint32_t p) { return p != kBlack; });
    });
  }

  std::vector<std::uint32_t> FirstPicture() {
    return screen_.Grab(kPictureMargin, (screen_.Height() - kPictureSide) / 2, kPictureSide,
                        kPictureSide);
  }

 private:
  Screen& screen_;
  Child& child_;
  std::array<std::array<int, 2>, 3> pictures_{};
};

int Tour(const Options& o) {
  Screen screen;
  Child child(o.program);
  screen.WaitFor(o.title, child, 10);
  const int w = screen.Width(), h = screen.Height();
  Screens screens(screen, child);
  std::string report;
  auto onScreen = [&](const char* name) {
    SleepMs(o.settleMs);
    if (!o.out.empty()) {
      WritePpm(o.out + "/" + name + ".ppm", w, h, screen.Grab(0, 0, w, h));
    }
    if (o.seconds > 0) {
      const long before = child.Ticks();
      SleepMs(o.seconds * 1000);
      report += std::string(name) + "_ticks=" + std::to_string(child.Ticks() - before) + " ";
    }
  };

  screens.AwaitIntro();
  onScreen("intro");

  screens.EnterTable();
  const auto tablePicture = screens.FirstPicture();
  onScreen("table");

  for (const auto& centre : screens.Pictures()) screen.Click(centre[0], centre[1]);
  Await("the reveal", child, [&] { return screens.FirstPicture() != tablePicture; });
  onScreen("reveal");

  screen.Key(XK_Escape);
  const auto status = child.WaitEnd(5);
  if (!status) Fail("Escape did not end the program");
  std::printf("%sseconds=%g exit=%d\n", report.c_str(), o.seconds, *status);
  return *status == 0 ? 0 : 1;
}

int Storm(const Options& o) {
  if ((o.clicks > 0) == (o.keys > 0)) Fail("storm takes one of --clicks N and --keys N");
  Screen screen;
  Child child(o.program);
  screen.WaitFor(o.title, child, 10);
  Screens screens(screen, child);
  screens.AwaitIntro();
  SleepMs(o.settleMs);
  const long introKb = child.RssKb();
  screens.EnterTable();
  SleepMs(o.settleMs);

  if (o.queued) kill(child.Pid(), SIGSTOP);
  if (o.clicks > 0) {
    screen.Clicks(screens.Pictures()[0][0], screens.Pictures()[0][1], o.clicks);
  } else {
    screen.Keys(XK_Return, o.keys);
  }
  screen.Key(XK_Escape);
  if (o.queued) kill(child.Pid(), SIGCONT);
  const double sent = Now();
  const auto status = child.WaitEnd(30);
  const double ended = Now();
  if (!status) {
    std::printf("intro_rss_kb=%ld peak_rss_kb=%ld exit_ms=none exit=none\n", introKb,
                child.RssKb("VmHWM:"));
    return 1;
  }
  std::printf("intro_rss_kb=%ld peak_rss_kb=%ld exit_ms=%.0f exit=%d\n", introKb,
              child.EndedPeakKb(), (ended - sent) * 1000, *status);
  return *status == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = Parse(argc, argv);
  if (o.mode == "learn") return Learn(o);
  if (o.mode == "start") return Start(o);
  if (o.mode == "tour") return Tour(o);
  if (o.mode == "storm") return Storm(o);
  Fail("unknown mode " + o.mode);
}

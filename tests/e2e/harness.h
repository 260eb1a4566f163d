// The end-to-end harness: a private Xvfb, the program started on it by a
// launch command, real key presses and clicks through XTest, screenshots of
// the root window, and an event-ordered barrier that tells when the program
// has handled everything sent to it so far.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace e2e {

using std::chrono::milliseconds;

inline constexpr int kScreenWidth = 1280;
inline constexpr int kScreenHeight = 800;

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend constexpr bool operator==(Rgb, Rgb) = default;
};

// Readable in test messages.
inline void PrintTo(Rgb p, std::ostream* out) {
  *out << "RGB(" << int{p.r} << ", " << int{p.g} << ", " << int{p.b} << ")";
}

inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kWhite{255, 255, 255};

struct Rect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  int Right() const { return x + w; }
  int Bottom() const { return y + h; }
  bool Contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

inline void PrintTo(const Rect& r, std::ostream* out) {
  *out << "(" << r.x << ", " << r.y << ") " << r.w << " x " << r.h;
}

// Pixels of a part of the screen, row by row; `area` is where they lie on the
// screen.
struct Shot {
  Rect area;
  std::vector<Rgb> pixels;
  // How many bits of red, green and blue the screen it came from holds, 8 at
  // most: a screen of 16 bits holds 5, 6 and 5.
  std::array<int, 3> bits{8, 8, 8};
  Rgb At(int x, int y) const {
    return pixels[static_cast<std::size_t>((y - area.y) * area.w + (x - area.x))];
  }
  // `colour` as that screen shows it: the top bits of each channel, read
  // back as every pixel of a shot is.
  Rgb Shown(Rgb colour) const;
};

// How two screenshots of the same area differ: how many pixels and where.
struct Difference {
  long pixels = 0;
  Rect bounds;
};
Difference Compare(const Shot& a, const Shot& b);
std::string Describe(const Difference& d);

// How a private X server is started: Xvfb of the screen size with 24 bits of
// colour, open to every local client, unless a test asks otherwise; or
// another server's command line, which must take "-displayfd 3" (e.g. Xorg
// with the dummy driver, for several monitors).
struct ServerOptions {
  int depth = 24;
  // Where set, the server only lets in clients that know this cookie
  // (MIT-MAGIC-COOKIE-1, 16 bytes), read from the file `authority`, which the
  // caller writes; the harness's own connection gives the cookie.
  std::string authority = {};
  std::string cookie = {};
  int width = kScreenWidth;
  int height = kScreenHeight;
  std::vector<std::string> command = {};
  // The DPI the desktop names for its programs (DesktopDpi); 0: none, as on a
  // bare X server.
  int dpi = 0;
};

// A private X server, on a display number it picks itself (-displayfd), so
// that parallel tests never meet.
class XServer {
 public:
  explicit XServer(const ServerOptions& options = {});
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  const std::string& Name() const { return name_; }
  Display* Connection() const { return display_; }
  // The whole screen, as the server has it now.
  Rect Screen() const;
  Shot Grab(const Rect& area) const;
  // Moves the pointer there through XTest, once the server has done so.
  void MovePointer(int x, int y) const;

 private:
  pid_t pid_ = -1;
  int logFd_ = -1;
  std::string name_;
  Display* display_ = nullptr;
};

// A program started through /bin/sh with DISPLAY set; its stderr is kept.
// `environment` entries ("NAME=value") are added, replacing any of the same
// name.
class Program {
 public:
  Program(const std::string& command, const std::string& display,
          const std::vector<std::string>& environment = {});
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  pid_t Pid() const { return pid_; }
  bool Running();
  // The exit status if the program ends within `timeout` (128 + signal when a
  // signal ended it).
  std::optional<int> WaitExit(milliseconds timeout);
  std::string Stderr() const;
  // Once it has ended: the most memory it held, in KiB (the kernel's count).
  long PeakRssKb() const { return peakKb_; }

 private:
  pid_t pid_ = -1;
  int pidFd_ = -1;
  int stderrFd_ = -1;
  std::optional<int> status_;
  long peakKb_ = 0;
};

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

// A viewable window titled `title` anywhere in the tree under the root (a
// window manager puts its clients into frames of its own), or None.
Window FindViewable(Display* display, const std::string& title);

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

// A directory of the test's own under the temporary folder, removed with it.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "mindpeek") {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace e2e

// Real desktops for the end-to-end tests and the start-up measurements: window
// managers with their panels, Wayland compositors with XWayland, each nested
// in a private X server (Xvfb, or Xorg's dummy driver), and the program run
// on them as a session would run it. Compositors that refuse root, or want a
// session bus of their own user, run as "nobody" with a home of the test's
// own when the tests run as root.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/fail.h"
#include "tests/support/session.h"

namespace e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline constexpr int kWidth = 1366;
inline constexpr int kHeight = 768;
inline constexpr Rect kMonitor{0, 0, kWidth, kHeight};
// The second monitor, right of the first: smaller, so that a window laid out
// for the wrong one shows.
inline constexpr Rect kSecondMonitor{kWidth, 0, 1024, 600};
// Panels are painted in it wherever the desktop lets its panel be coloured.
inline constexpr Rgb kPanelColour{0xcc, 0x33, 0x66};
inline constexpr uid_t kNobody = 65534;

// Polls `done` until it holds; fails naming `what` after `timeout`, or as soon
// as one of `alive` has ended.
void Await(const std::function<bool()>& done, const std::string& what,
           const std::vector<Program*>& alive, milliseconds timeout = 20000ms);

// Whether `shot` shows `colour` anywhere in `area`.
bool Shows(const Shot& shot, Rgb colour, const Rect& area);

// Where MINDPEEK_DESKTOP_SHOTS names a folder, a screen that a test gave up
// on is written there (as `name`.ppm) for a person to look at.
void KeepForAPerson(const Shot& shot, std::string name);

// The desktop's user: a home and a runtime folder of its own, and the command
// prefix that runs a program as that user in a clean session environment.
class User {
 public:
  explicit User(const fs::path& program)
      : dir_("mindpeek-desktop"), program_(dir_.Path() / program.filename()) {
    fs::create_directories(Home() / ".config");
    fs::create_directories(Runtime());
    fs::permissions(Runtime(), fs::perms::owner_all);
    fs::permissions(dir_.Path(), fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
    // The program too, where that user can surely run it.
    fs::copy_file(program, Program());
    if (geteuid() == 0) {
      for (const fs::path& path : {dir_.Path(), Home(), Home() / ".config", Runtime(), Program()}) {
        if (chown(path.c_str(), kNobody, kNobody) != 0) Fail("cannot chown " + path.string());
      }
    }
  }

  fs::path Home() const { return dir_.Path() / "home"; }
  fs::path Runtime() const { return dir_.Path() / "runtime"; }
  const fs::path& Program() const { return program_; }
  // A file of the test's, readable by the user.
  fs::path File(const std::string& name) const { return dir_.Path() / name; }

  // A FIFO the user may write to: how a desktop tells its environment.
  fs::path Fifo(const std::string& name) const {
    const fs::path path = File(name);
    if (mkfifo(path.c_str(), 0600) != 0) Fail("mkfifo failed");
    if (geteuid() == 0 && chown(path.c_str(), kNobody, kNobody) != 0) Fail("cannot chown fifo");
    return path;
  }

  std::vector<std::string> AsUser() const {
    if (geteuid() != 0) return {};
    return {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  }

  // `command` as the user, with nothing of the tester's own session in its
  // environment but `environment` ("NAME=value" words).
  std::string Run(const std::string& command,
                  const std::vector<std::string>& environment = {}) const {
    std::string line;
    for (const std::string& word : AsUser()) line += word + " ";
    line += "env";
    for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "XAUTHORITY", "SWAYSOCK", "I3SOCK",
                             "SDL_VIDEODRIVER", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP",
                             "XDG_CONFIG_HOME", "GDK_BACKEND", "WAYLAND_SOCKET"}) {
      line += " -u ";
      line += name;
    }
    // Appended piece by piece: GCC 12 at -O3 warns falsely of overlapping
    // copies where a literal is put before a temporary string (its bug
    // 105329).
    line += " HOME=";
    line += ShellQuoted(Home().string());
    line += " XDG_RUNTIME_DIR=";
    line += ShellQuoted(Runtime().string());
    for (const std::string& entry : environment) {
      line += ' ';
      line += ShellQuoted(entry);
    }
    line += ' ';
    return line + command;
  }

 private:
  TempDir dir_;
  fs::path program_;
};

// ---------------------------------------------------------------------------
// The desktops.

enum class Kind {
  kNoWindowManager,
  kOpenbox,
  kXfwm4,
  kMutterX11,
  kMutterWayland,
  kSway,
  kWeston,
  kFluxbox,
  kKwin,
  // Fluxbox starting with the program, as a program started with the
  // session does: fluxbox takes the window over while it is being shown.
  kFluxboxStarting
};
// How the program reaches the desktop: plain X11, the compositor's own
// Wayland with both variables set as its session sets them, Wayland with no
// DISPLAY at all, or XWayland only.
enum class Route { kX11, kWayland, kWaylandOnly, kXWayland };

inline const char* const kTint2Config = R"(rounded = 0
border_width = 0
background_color = #cc3366 100
border_color = #cc3366 100

panel_items = T
panel_position = bottom center horizontal
panel_size = 100% 30
panel_background_id = 1
strut_policy = follow_size
panel_layer = top
taskbar_mode = single_desktop
wm_menu = 0
panel_dock = 0
)";

// The first monitor of a desktop: its size in device pixels, and the scale
// the desktop gives it (Wayland compositors; X11 desktops name theirs in
// Xft.dpi instead, see ServerOptions).
struct Output {
  int width = kWidth;
  int height = kHeight;
  int scale = 1;
  // A scale that is no whole number, for the compositors that offer one
  // (KWin); `scale` is then ignored.
  double fractional = 0;
};

class RealDesktop final : public Desktop {
 public:
  // Starts the desktop on `server` and waits until it is up, panel and all;
  // `program` is what ProgramCommand runs on it, through `route`.
  RealDesktop(XServer& server, Kind kind, Route route, int monitors, const fs::path& program,
              const Output& first = {});
  // Ended in turn and given time to clean up: a compositor killed outright
  // leaves its XWayland socket behind, and weston crashes on such a socket
  // when it later picks that display number.
  ~RealDesktop() override;

  // The compositor's own process (sway's or weston's, which run as started).
  pid_t CompositorPid() const { return processes_.front()->Pid(); }

  // Sway's tree of outputs, workspaces and windows, as `swaymsg -t get_tree`
  // prints it (JSON).
  std::string SwayTree();

  // Sway has moved its focus to the output named so, following the pointer.
  void AwaitFocusedOutput(const std::string& output);

  // Sway gives its output another mode, as its output command does when a
  // person picks one: on the X11 back end its window takes that size.
  void SetOutputMode(int width, int height);

  // `binary` (another program, e.g. a yardstick) installed for the user, and
  // the command that runs it on this desktop as ProgramCommand runs the
  // program.
  std::string Command(const fs::path& binary, const std::string& arguments = "");

  std::string ProgramCommand(const std::string&) const override;

  // From now on the program runs under `prefix` (a command that runs the
  // words after it, such as a tracer), as the desktop's user.
  void WrapProgram(const std::string& prefix) { wrap_ = prefix; }
  // A folder the desktop's user may write to, for such a command's files.
  fs::path UserFile(const std::string& name) const { return user_.File(name); }
  // What the desktop told its clients, e.g. WAYLAND_DISPLAY; empty if not.
  std::string SessionVariable(const std::string& name) const {
    const auto it = session_.find(name);
    return it == session_.end() ? "" : it->second;
  }
  fs::path RuntimeDir() const { return user_.Runtime(); }

 private:
  std::string RouteCommand(const fs::path& binary, const std::string& arguments) const;
  void Start(const std::string& command, const std::vector<std::string>& environment = {});
  std::vector<Program*> Alive() const;
  void AwaitPanel();
  void AwaitPanel(const Rect& monitor);
  void StartSway(int monitors);
  void StartWeston();
  void StartKwin();

  XServer& server_;
  Route route_;
  User user_;
  Output first_;
  // Fluxbox's handler of SIGTERM can deadlock (it waits on a lock inside the
  // code it interrupted), and it leaves nothing behind to clean up.
  bool killOutright_ = false;
  std::vector<std::unique_ptr<Program>> processes_;
  std::map<std::string, std::string> session_;
  std::string wrap_;
};

}  // namespace e2e

// The real program on the desktops people run: window managers with their
// panels, Wayland compositors natively and through XWayland, two monitors.
// Every desktop runs inside a private X server (Xvfb, or Xorg's dummy driver
// for two monitors; a compositor's outputs are windows of that server), so
// XTest drives it and its screen is read as in every other end-to-end test.
// Compositors that refuse root, or want a session bus of their own user, run
// as "nobody" with a home of the test's own when the tests run as root.
#include <X11/keysym.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/screen_reading.h"
#include "tests/faults/played.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1366;
constexpr int kHeight = 768;
constexpr Rect kMonitor{0, 0, kWidth, kHeight};
// The second monitor, right of the first: smaller, so that a window laid out
// for the wrong one shows.
constexpr Rect kSecondMonitor{kWidth, 0, 1024, 600};
// Panels are painted in it wherever the desktop lets its panel be coloured.
constexpr Rgb kPanelColour{0xcc, 0x33, 0x66};
constexpr uid_t kNobody = 65534;

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what);
}

std::string Quote(const std::string& word) {
  std::string quoted = "'";
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

void Write(const fs::path& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  if (!out) Fail("cannot write " + path.string());
}

// Polls `done` until it holds; fails naming `what` after `timeout`, or as soon
// as one of `alive` has ended.
void Await(const std::function<bool()>& done, const std::string& what,
           const std::vector<Program*>& alive, milliseconds timeout = 20000ms) {
  const auto deadline = Clock::now() + timeout;
  while (!done()) {
    for (Program* program : alive) {
      if (!program->Running()) {
        Fail(what + ": a desktop process ended with status " +
             std::to_string(*program->WaitExit(0ms)) + "; its stderr: " + program->Stderr());
      }
    }
    if (Clock::now() > deadline) {
      std::string told;
      for (Program* program : alive) {
        const std::string text = program->Stderr();
        told += "\n--- " + text.substr(text.size() > 1500 ? text.size() - 1500 : 0);
      }
      Fail("timed out waiting for " + what + "; the desktop's stderr:" + told);
    }
    std::this_thread::sleep_for(5ms);
  }
}

// The desktop's user: a home and a runtime folder of its own, and the command
// prefix that runs a program as that user in a clean session environment.
class User {
 public:
  User() : dir_("mindpeek-desktop") {
    fs::create_directories(Home() / ".config");
    fs::create_directories(Runtime());
    fs::permissions(Runtime(), fs::perms::owner_all);
    fs::permissions(dir_.Path(), fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
    // The program too, where that user can surely run it.
    fs::copy_file(MINDPEEK_DESKTOP_PROGRAM, Program());
    if (geteuid() == 0) {
      for (const fs::path& path : {dir_.Path(), Home(), Home() / ".config", Runtime(), Program()}) {
        if (chown(path.c_str(), kNobody, kNobody) != 0) Fail("cannot chown " + path.string());
      }
    }
  }

  fs::path Home() const { return dir_.Path() / "home"; }
  fs::path Runtime() const { return dir_.Path() / "runtime"; }
  fs::path Program() const { return dir_.Path() / "mindpeek"; }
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
      line += std::string(" -u ") + name;
    }
    line += " HOME=" + Quote(Home().string()) + " XDG_RUNTIME_DIR=" + Quote(Runtime().string());
    for (const std::string& entry : environment) line += " " + Quote(entry);
    return line + " " + command;
  }

 private:
  TempDir dir_;
};

// What `fifo` receives, once its writer has closed it: a desktop's
// environment, one "NAME=value" a line.
std::map<std::string, std::string> ReadEnvironment(const fs::path& fifo,
                                                   const std::vector<Program*>& alive) {
  const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) Fail("cannot open " + fifo.string());
  std::string text;
  bool closed = false;
  Await(
      [&] {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) return false;
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
        closed = n == 0 || (p.revents & POLLHUP && n <= 0);
        return closed && !text.empty();
      },
      "the desktop's environment", alive);
  close(fd);
  std::map<std::string, std::string> environment;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string line = text.substr(start, end - start);
    if (const std::size_t eq = line.find('='); eq != std::string::npos) {
      environment[line.substr(0, eq)] = line.substr(eq + 1);
    }
    start = end + 1;
  }
  return environment;
}

bool HasProperty(Display* display, Window window, const char* name) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* value = nullptr;
  const bool found =
      XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 64, False,
                         AnyPropertyType, &type, &format, &count, &after, &value) == Success &&
      type != None;
  if (value) XFree(value);
  return found;
}

// A window manager follows the EWMH once it has named its check window.
bool WindowManagerUp(Display* display) {
  return HasProperty(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK");
}

// A panel is up once one of its windows on the screen asks for room at an
// edge, and is painted.
bool PanelUp(Display* display) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
    return false;
  }
  std::vector<Window> pending(children, children + count);
  if (children) XFree(children);
  while (!pending.empty()) {
    const Window window = pending.back();
    pending.pop_back();
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) {
      continue;
    }
    if (HasProperty(display, window, "_NET_WM_STRUT_PARTIAL") ||
        HasProperty(display, window, "_NET_WM_STRUT")) {
      return true;
    }
    if (XQueryTree(display, window, &root, &parent, &children, &count)) {
      pending.insert(pending.end(), children, children + count);
      if (children) XFree(children);
    }
  }
  return false;
}

bool Shows(const Shot& shot, Rgb colour, const Rect& area) {
  for (int y = area.y; y < area.Bottom(); ++y) {
    for (int x = area.x; x < area.Right(); ++x) {
      if (shot.At(x, y) == colour) return true;
    }
  }
  return false;
}

// Where MINDPEEK_DESKTOP_SHOTS names a folder, a screen that a test gave up
// on is written there (as PPM) for a person to look at.
void KeepForAPerson(const Shot& shot, const std::string& what) {
  const char* folder = std::getenv("MINDPEEK_DESKTOP_SHOTS");
  if (!folder || !*folder) return;
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(test->name()) + "-" + what + ".ppm";
  for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) || c == '.' ? c : '_';
  std::ofstream out(fs::path(folder) / name, std::ios::binary);
  out << "P6\n" << shot.area.w << " " << shot.area.h << "\n255\n";
  for (const Rgb p : shot.pixels) out << p.r << p.g << p.b;
}

// Weston's XWayland ends weston when the display number it picks has a
// socket left behind by a server that is gone (as when a test kills its X
// server, or a compositor ends without removing its XWayland's socket). Such
// leftovers are removed first, as an X server removes them when it takes a
// number: a socket that refuses connections, whose lock names no live process.
bool LockIsStale(const fs::path& lock) {
  std::ifstream in(lock);
  long pid = 0;
  if (!(in >> pid)) return !fs::exists(lock);
  return pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

bool Refuses(const fs::path& socketPath) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
  const bool refused = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
                       errno == ECONNREFUSED;
  close(fd);
  return refused;
}

void RemoveStaleDisplays() {
  std::error_code ignored;
  for (const fs::directory_entry& entry : fs::directory_iterator("/tmp/.X11-unix", ignored)) {
    const std::string name = entry.path().filename().string();
    if (name.size() < 2 || name[0] != 'X') continue;
    const fs::path lock = "/tmp/.X" + name.substr(1) + "-lock";
    if (Refuses(entry.path()) && LockIsStale(lock)) {
      fs::remove(entry.path(), ignored);
      fs::remove(lock, ignored);
    }
  }
}

// ---------------------------------------------------------------------------
// The desktops.

enum class Kind { kNoWindowManager, kOpenbox, kXfwm4, kMutterX11, kMutterWayland, kSway, kWeston };
// How the program reaches the desktop: plain X11, the compositor's own
// Wayland with both variables set as its session sets them, or XWayland only.
enum class Route { kX11, kWayland, kXWayland };

const char* const kTint2Config = R"(rounded = 0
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

class RealDesktop final : public Desktop {
 public:
  RealDesktop(XServer& server, Kind kind, Route route, int monitors)
      : server_(server), route_(route) {
    RemoveStaleDisplays();
    const std::string display = server.Name();
    Write(user_.File("tint2rc"), kTint2Config);
    const std::string tint2 = "tint2 -c " + Quote(user_.File("tint2rc").string());
    switch (kind) {
      case Kind::kNoWindowManager:
        break;
      case Kind::kOpenbox:
        Start(user_.Run("openbox"));
        Await([&] { return WindowManagerUp(server.Connection()); }, "openbox", Alive());
        Start(user_.Run(tint2));
        AwaitPanel();
        break;
      case Kind::kXfwm4:
        Start(user_.Run("dbus-run-session -- sh -c 'xfwm4 & exec xfce4-panel'"));
        Await([&] { return WindowManagerUp(server.Connection()); }, "xfwm4", Alive());
        Await([&] { return PanelUp(server.Connection()); }, "xfce4-panel", Alive());
        break;
      case Kind::kMutterX11:
        Start(user_.Run("dbus-run-session -- mutter --x11 --replace"));
        Await([&] { return WindowManagerUp(server.Connection()); }, "mutter", Alive());
        if (monitors == 1) {
          Start(user_.Run(tint2));
          AwaitPanel();
        }
        break;
      case Kind::kMutterWayland: {
        // mutter runs the panel itself, on its own XWayland, and tells the
        // environment it gives its clients.
        const fs::path fifo = user_.Fifo("session.env");
        Start(
            user_.Run("dbus-run-session -- mutter --nested --wayland --wayland-display=mindpeek-0 "
                      "-- sh -c " +
                          Quote("env > " + Quote(fifo.string()) + "; exec " + tint2),
                      {"MUTTER_DEBUG_DUMMY_MODE_SPECS=" + std::to_string(kWidth) + "x" +
                       std::to_string(kHeight)}));
        session_ = ReadEnvironment(fifo, Alive());
        AwaitPanel();
        break;
      }
      case Kind::kSway:
        StartSway(monitors);
        break;
      case Kind::kWeston:
        StartWeston();
        break;
    }
  }

  // Ended in turn and given time to clean up: a compositor killed outright
  // leaves its XWayland socket behind, and weston crashes on such a socket
  // when it later picks that display number.
  ~RealDesktop() override {
    for (auto it = processes_.rbegin(); it != processes_.rend(); ++it) {
      kill(-(*it)->Pid(), SIGTERM);
      (*it)->WaitExit(5000ms);
    }
    processes_.clear();
    RemoveStaleDisplays();
  }

  // Sway has moved its focus to the output named so, following the pointer.
  void AwaitFocusedOutput(const std::string& output) {
    Await(
        [&] {
          Program ask(
              user_.Run("swaymsg -t get_outputs 1>&2", {"SWAYSOCK=" + session_.at("SWAYSOCK")}),
              server_.Name());
          if (ask.WaitExit(5000ms) != 0) return false;
          const std::string outputs = ask.Stderr();
          const std::size_t at = outputs.find("\"name\": \"" + output + "\"");
          if (at == std::string::npos) return false;
          const std::size_t next = outputs.find("\"name\": \"X11-", at + 1);
          return outputs.substr(at, next - at).find("\"focused\": true") != std::string::npos;
        },
        "sway's focus on " + output, Alive());
  }

  std::string ProgramCommand(const std::string&) const override {
    std::vector<std::string> environment;
    const auto pass = [&](const char* name) {
      if (auto it = session_.find(name); it != session_.end()) {
        environment.push_back(std::string(name) + "=" + it->second);
      }
    };
    if (route_ != Route::kX11) {
      pass("DISPLAY");
      pass("XAUTHORITY");
    }
    if (route_ == Route::kWayland) pass("WAYLAND_DISPLAY");
    return user_.Run(Quote(user_.Program().string()), environment);
  }

 private:
  void Start(const std::string& command, const std::vector<std::string>& environment = {}) {
    processes_.push_back(std::make_unique<Program>(command, server_.Name(), environment));
  }

  std::vector<Program*> Alive() const {
    std::vector<Program*> alive;
    for (const auto& process : processes_) alive.push_back(process.get());
    return alive;
  }

  void AwaitPanel(const Rect& monitor = kMonitor) {
    try {
      Await([&] { return Shows(server_.Grab(monitor), kPanelColour, monitor); }, "the panel",
            Alive());
    } catch (const std::runtime_error&) {
      KeepForAPerson(server_.Grab(server_.Screen()), "panel");
      throw;
    }
  }

  void StartSway(int monitors) {
    const fs::path fifo = user_.Fifo("session.env");
    std::string config = "output X11-1 resolution " + std::to_string(kWidth) + "x" +
                         std::to_string(kHeight) + " position 0,0\n";
    if (monitors > 1) {
      config += "output X11-2 resolution " + std::to_string(kSecondMonitor.w) + "x" +
                std::to_string(kSecondMonitor.h) + " position " + std::to_string(kSecondMonitor.x) +
                ",0\n";
    }
    config +=
        "bar {\n  position top\n  status_command echo panel\n  colors {\n"
        "    background #cc3366\n  }\n}\n"
        "exec env > " +
        Quote(fifo.string()) + "\n";
    Write(user_.File("sway.config"), config);
    Start(user_.Run("sway -c " + Quote(user_.File("sway.config").string()),
                    {"WLR_BACKENDS=x11", "WLR_X11_OUTPUTS=" + std::to_string(monitors),
                     "WLR_RENDERER=pixman"}));
    session_ = ReadEnvironment(fifo, Alive());
    if (monitors > 1) {
      // Each output is a window of the X server, all at its origin: the
      // second goes where sway has its output, so the screen shows both.
      Await(
          [&] {
            Window root = 0, parent = 0;
            Window* children = nullptr;
            unsigned int count = 0;
            Display* x = server_.Connection();
            if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) {
              return false;
            }
            bool moved = false;
            for (unsigned int i = 0; i < count; ++i) {
              XWindowAttributes attributes;
              if (XGetWindowAttributes(x, children[i], &attributes) &&
                  attributes.width == kSecondMonitor.w && attributes.height == kSecondMonitor.h) {
                XMoveWindow(x, children[i], kSecondMonitor.x, kSecondMonitor.y);
                XSync(x, False);
                moved = true;
              }
            }
            if (children) XFree(children);
            return moved;
          },
          "sway's second output", Alive());
      AwaitPanel(kSecondMonitor);
    }
    AwaitPanel();
  }

  void StartWeston() {
    const fs::path fifo = user_.Fifo("session.env");
    const fs::path tell = user_.File("tell.sh");
    Write(tell, "#!/bin/sh\nexec env > " + Quote(fifo.string()) + "\n");
    fs::permissions(tell, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    Write(user_.File("weston.ini"),
          "[core]\nxwayland=true\n\n[shell]\nbackground-color=0xff404040\n"
          "panel-color=0xffcc3366\npanel-position=top\n\n[autolaunch]\npath=" +
              tell.string() + "\n");
    Start(user_.Run(
        "weston --backend=x11-backend.so --width=" + std::to_string(kWidth) +
        " --height=" + std::to_string(kHeight) +
        " --use-pixman --socket=mindpeek-0 --config=" + Quote(user_.File("weston.ini").string())));
    session_ = ReadEnvironment(fifo, Alive());
    AwaitPanel();
    // Weston's pointer follows the X server's only once it has been to the
    // top left-hand corner.
    server_.MovePointer(0, 0);
  }

  XServer& server_;
  Route route_;
  User user_;
  std::vector<std::unique_ptr<Program>> processes_;
  std::map<std::string, std::string> session_;
};

struct DesktopCase {
  const char* name;
  Kind kind;
  Route route;
  bool drawsPointer = false;  // the compositor draws the pointer into its output
};

void PrintTo(const DesktopCase& c, std::ostream* out) {
  *out << c.name;
}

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
  const auto deadline = Clock::now() + 10s;
  for (;;) {
    Shot shot = Look(session, monitor);
    const std::string wrong = problem(shot);
    if (wrong.empty()) return shot;
    if (!session.Prog().Running()) {
      Fail("the program ended while waiting for " + what +
           "; its stderr: " + session.Prog().Stderr());
    }
    if (Clock::now() > deadline) {
      KeepForAPerson(shot, what);
      Fail("no " + what + ": " + wrong);
    }
    std::this_thread::sleep_for(5ms);
  }
}

const std::array<std::string, 4> kIntroLines = {
    "Intel встраивают в компьютеры",
    "нейроинтерфейс. Не верите?",
    "Нажмите Enter и убедитесь",
    "Нажмите Escape и живите спокойно...",
};

// The intro laid out for a window that is exactly `monitor`: the credit in
// its top left-hand corner, the four lines centred on it as a block, and
// black everywhere else on it, over panels and task bars too.
std::string IntroProblem(const Shot& shot, const Rect& monitor, Glyphs& glyphs) {
  std::vector<Rect> lines;
  for (const auto& [top, bottom] : InkRows(shot, monitor)) {
    lines.push_back(NonBlackBounds(shot, Rect{monitor.x, top, monitor.w, bottom - top}));
  }
  if (lines.size() != 1 + kIntroLines.size()) {
    return std::to_string(lines.size()) + " runs of rows with ink, not the credit and four lines";
  }
  if (lines[0].x - monitor.x > 2 || lines[0].y - monitor.y > 4) {
    return "the credit is not in the monitor's corner";
  }
  const double h = glyphs.Render(kIntroLines[0], kLinePoints).height;
  for (std::size_t k = 0; k < kIntroLines.size(); ++k) {
    const Glyphs::Text& text = glyphs.Render(kIntroLines[k], kLinePoints);
    const Rect& ink = lines[k + 1];
    const double centre = ink.x - text.ink.area.x + text.width / 2;
    const double top = ink.y - text.ink.area.y;
    if (std::abs(centre - (monitor.x + monitor.w / 2.0)) > 1.5 ||
        std::abs(ink.w - text.ink.area.w) > 2 ||
        std::abs(top - (monitor.y + (monitor.h - 4 * h) / 2 + static_cast<double>(k) * h)) > 1) {
      return "intro line " + std::to_string(k + 1) + " is not where the monitor's centre puts it";
    }
  }
  return "";
}

// The table: its lattice, and the three teleporters at their places on the
// monitor.
std::string TableProblem(const Shot& shot, const Rect& monitor) {
  if (!FindLattice(Crop(shot, monitor))) return "no lattice";
  for (int i = 0; i < 3; ++i) {
    Rect place = PicturePlace(i, monitor.w, monitor.h);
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
  const Rect place = PicturePlace(index, monitor.w, monitor.h);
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
  Session session(ServerOptions{kWidth, kHeight, {}}, [&](XServer& server) {
    auto desktop = std::make_unique<RealDesktop>(server, c.kind, c.route, 1);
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
    testing::Values(DesktopCase{"NoWindowManager", Kind::kNoWindowManager, Route::kX11},
                    DesktopCase{"OpenboxTint2", Kind::kOpenbox, Route::kX11},
                    DesktopCase{"Xfwm4XfcePanel", Kind::kXfwm4, Route::kX11},
                    DesktopCase{"MutterX11Tint2", Kind::kMutterX11, Route::kX11},
                    DesktopCase{"MutterWaylandBothVariables", Kind::kMutterWayland, Route::kWayland,
                                true},
                    DesktopCase{"MutterXWayland", Kind::kMutterWayland, Route::kXWayland, true},
                    DesktopCase{"SwayWayland", Kind::kSway, Route::kWayland},
                    DesktopCase{"SwayXWayland", Kind::kSway, Route::kXWayland},
                    DesktopCase{"WestonWayland", Kind::kWeston, Route::kWayland, true},
                    DesktopCase{"WestonXWayland", Kind::kWeston, Route::kXWayland, true}),
    [](const testing::TestParamInfo<DesktopCase>& c) { return std::string(c.param.name); });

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

void PrintTo(const MonitorCase& c, std::ostream* out) {
  *out << c.name;
}

class TwoMonitors : public testing::TestWithParam<MonitorCase> {};

TEST_P(TwoMonitors, OpensFullScreenOnThePointersMonitorWithTheKeyboard) {
  const MonitorCase& c = GetParam();
  const bool wayland = c.kind == Kind::kSway;
  TempDir serverDir("mindpeek-xorg");
  const ServerOptions server =
      wayland ? ServerOptions{kSecondMonitor.Right(), kHeight, {}} : TwoMonitorXorg(serverDir);
  Session session(server, [&](XServer& x) {
    auto desktop =
        std::make_unique<RealDesktop>(x, c.kind, wayland ? Route::kWayland : Route::kX11, 2);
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

INSTANTIATE_TEST_SUITE_P(
    Desktops, TwoMonitors,
    testing::Values(MonitorCase{"Xfwm4Left", Kind::kXfwm4, kMonitor},
                    MonitorCase{"Xfwm4Right", Kind::kXfwm4, kSecondMonitor},
                    MonitorCase{"MutterX11Left", Kind::kMutterX11, kMonitor},
                    MonitorCase{"MutterX11Right", Kind::kMutterX11, kSecondMonitor},
                    MonitorCase{"SwayLeft", Kind::kSway, kMonitor},
                    MonitorCase{"SwayRight", Kind::kSway, kSecondMonitor}),
    [](const testing::TestParamInfo<MonitorCase>& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace e2e

// The desktops: their users, their start, and how the program is run on them.
#include "tests/support/real_desktops.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "tests/support/deadline.h"
#include "tests/support/fail.h"

namespace e2e {
namespace {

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

// A window manager follows the EWMH once it has named its check window.
bool WindowManagerUp(Display* display) {
  return WindowProperty(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK")
      .has_value();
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
    if (WindowProperty(display, window, "_NET_WM_STRUT_PARTIAL") ||
        WindowProperty(display, window, "_NET_WM_STRUT")) {
      return true;
    }
    if (XQueryTree(display, window, &root, &parent, &children, &count)) {
      pending.insert(pending.end(), children, children + count);
      if (children) XFree(children);
    }
  }
  return false;
}

// Fluxbox's toolbar asks for no room; it is up once a window of fluxbox's own
// lies viewable along the bottom edge of the screen, across most of it.
bool ToolbarUp(Display* display) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
    return false;
  }
  const int width = DisplayWidth(display, DefaultScreen(display));
  const int height = DisplayHeight(display, DefaultScreen(display));
  bool up = false;
  for (unsigned int i = 0; i < count && !up; ++i) {
    XWindowAttributes a;
    up = XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable &&
         a.y + a.height >= height - 2 && a.height < 64 && a.width > width / 2;
  }
  if (children) XFree(children);
  return up;
}

// Weston's XWayland ends weston when the display number it picks has a
// socket left behind by a server that is gone (as when a test kills its X
// server, or a compositor ends without removing its XWayland's socket). Such
// leftovers are removed first, as an X server removes them when it takes a
// number: a socket whose lock names no live process, and that refuses
// connections. A live server's socket is never touched (a compositor that
// starts its XWayland on the first connection would start it), and the test
// never waits on one (a server that has stopped accepting lets connections
// wait for good once its backlog is full).
bool LockIsStale(const fs::path& lock) {
  std::ifstream in(lock);
  long pid = 0;
  if (!(in >> pid)) return !fs::exists(lock);
  return pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

bool Refuses(const fs::path& socketPath) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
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
    if (LockIsStale(lock) && Refuses(entry.path())) {
      fs::remove(entry.path(), ignored);
      fs::remove(lock, ignored);
    }
  }
}

}  // namespace

bool Shows(const Shot& shot, Rgb colour, const Rect& area) {
  for (int y = area.y; y < area.Bottom(); ++y) {
    for (int x = area.x; x < area.Right(); ++x) {
      if (shot.At(x, y) == colour) return true;
    }
  }
  return false;
}

// Where MINDPEEK_DESKTOP_SHOTS names a folder, a screen that a test gave up
// on is written there (as `name`.ppm) for a person to look at.
void KeepForAPerson(const Shot& shot, std::string name) {
  const char* folder = std::getenv("MINDPEEK_DESKTOP_SHOTS");
  if (!folder || !*folder) return;
  for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  std::ofstream out(fs::path(folder) / (name + ".ppm"), std::ios::binary);
  out << "P6\n" << shot.area.w << " " << shot.area.h << "\n255\n";
  for (const Rgb p : shot.pixels) out << p.r << p.g << p.b;
}

// Polls `done` until it holds; fails naming `what` after `timeout`, or as soon
// as one of `alive` has ended.
void Await(const std::function<bool()>& done, const std::string& what,
           const std::vector<Program*>& alive, milliseconds timeout) {
  const auto up = [&] {
    if (done()) return true;
    for (Program* program : alive) {
      if (!program->Running()) {
        Fail(what + ": a desktop process ended with status " +
             std::to_string(*program->WaitExit(0ms)) + "; its stderr: " + program->Stderr());
      }
    }
    return false;
  };
  if (PollUntil(up, timeout, 5ms)) return;
  std::string told;
  for (Program* program : alive) {
    const std::string text = program->Stderr();
    told += "\n--- " + text.substr(text.size() > 1500 ? text.size() - 1500 : 0);
  }
  Fail("timed out waiting for " + what + "; the desktop's stderr:" + told);
}

// A new user's fluxbox, the wallpaper aside: its setter finds only
// ImageMagick's display here, which fails on this X server and says so in a
// window of its own that can come up over the program, a second later.
constexpr const char* kNewUsersFluxbox =
    "sh -c 'mkdir -p \"$HOME/.fluxbox\" && echo \"background: none\" > "
    "\"$HOME/.fluxbox/overlay\" && exec fluxbox'";

RealDesktop::RealDesktop(XServer& server, Kind kind, Route route, int monitors,
                         const fs::path& program, const Output& first)
    : server_(server), route_(route), user_(program), first_(first) {
  RemoveStaleDisplays();
  const std::string display = server.Name();
  Write(user_.File("tint2rc"), kTint2Config);
  const std::string tint2 = "tint2 -c " + ShellQuoted(user_.File("tint2rc").string());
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
                        ShellQuoted("env > " + ShellQuoted(fifo.string()) + "; exec " + tint2),
                    {"MUTTER_DEBUG_DUMMY_MODE_SPECS=" + std::to_string(first_.width) + "x" +
                         std::to_string(first_.height),
                     "MUTTER_DEBUG_DUMMY_MONITOR_SCALES=" + std::to_string(first_.scale)}));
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
    case Kind::kKwin:
      StartKwin();
      break;
    case Kind::kFluxbox:
      killOutright_ = true;
      // With its toolbar, as it starts for a new user. It sends several
      // exposes in a row, which SDL folds into one.
      Start(user_.Run(kNewUsersFluxbox));
      Await([&] { return WindowManagerUp(server.Connection()); }, "fluxbox", Alive());
      Await([&] { return ToolbarUp(server.Connection()); }, "fluxbox's toolbar", Alive());
      break;
    case Kind::kFluxboxStarting:
      // Not waited for: the program opens while fluxbox takes the screen.
      killOutright_ = true;
      Start(user_.Run(kNewUsersFluxbox));
      break;
  }
}

// Ended in turn and given time to clean up: a compositor killed outright
// leaves its XWayland socket behind, and weston crashes on such a socket
// when it later picks that display number.
RealDesktop::~RealDesktop() {
  for (auto it = processes_.rbegin(); it != processes_.rend(); ++it) {
    kill(-(*it)->Pid(), killOutright_ ? SIGKILL : SIGTERM);
    (*it)->WaitExit(5000ms);
  }
  processes_.clear();
  RemoveStaleDisplays();
}

// Sway has moved its focus to the output named so, following the pointer.
void RealDesktop::AwaitFocusedOutput(const std::string& output) {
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

std::string RealDesktop::SwayTree() {
  Program ask(user_.Run("swaymsg -t get_tree 1>&2", {"SWAYSOCK=" + session_.at("SWAYSOCK")}),
              server_.Name());
  if (ask.WaitExit(5000ms) != 0) Fail("swaymsg -t get_tree failed: " + ask.Stderr());
  return ask.Stderr();
}

// Sway gives its output another mode, as its output command does when a
// person picks one: on the X11 back end its window takes that size.
void RealDesktop::SetOutputMode(int width, int height) {
  Program set(user_.Run("swaymsg output X11-1 resolution " + std::to_string(width) + "x" +
                            std::to_string(height) + " 1>&2",
                        {"SWAYSOCK=" + session_.at("SWAYSOCK")}),
              server_.Name());
  if (set.WaitExit(5000ms) != 0) Fail("sway took no new mode: " + set.Stderr());
}

// `binary` (another program, e.g. a yardstick) installed for the user, and
// the command that runs it on this desktop as ProgramCommand runs the
// program.
std::string RealDesktop::Command(const fs::path& binary, const std::string& arguments) {
  const fs::path installed = user_.File(binary.filename().string());
  if (!fs::exists(installed)) {
    fs::copy_file(binary, installed);
    if (geteuid() == 0 && chown(installed.c_str(), kNobody, kNobody) != 0) Fail("cannot chown");
  }
  return RouteCommand(installed, arguments);
}

std::string RealDesktop::ProgramCommand(const std::string&) const {
  return RouteCommand(user_.Program(), "");
}

std::string RealDesktop::RouteCommand(const fs::path& binary, const std::string& arguments) const {
  std::vector<std::string> environment;
  const auto pass = [&](const char* name) {
    if (auto it = session_.find(name); it != session_.end()) {
      environment.push_back(std::string(name) + "=" + it->second);
    }
  };
  if (route_ == Route::kWayland || route_ == Route::kXWayland) {
    pass("DISPLAY");
    pass("XAUTHORITY");
  }
  if (route_ == Route::kWayland || route_ == Route::kWaylandOnly) pass("WAYLAND_DISPLAY");
  // The X server's DISPLAY, which every program gets, taken away again.
  const std::string unset = route_ == Route::kWaylandOnly ? "env -u DISPLAY " : "";
  const std::string wrap = binary == user_.Program() && !wrap_.empty() ? wrap_ + " " : "";
  return user_.Run(
      unset + wrap + ShellQuoted(binary.string()) + (arguments.empty() ? "" : " " + arguments),
      environment);
}

void RealDesktop::Start(const std::string& command, const std::vector<std::string>& environment) {
  processes_.push_back(std::make_unique<Program>(command, server_.Name(), environment));
}

std::vector<Program*> RealDesktop::Alive() const {
  std::vector<Program*> alive;
  for (const auto& process : processes_) alive.push_back(process.get());
  return alive;
}

void RealDesktop::AwaitPanel() {
  AwaitPanel(Rect{0, 0, first_.width, first_.height});
}

void RealDesktop::AwaitPanel(const Rect& monitor) {
  try {
    Await([&] { return Shows(server_.Grab(monitor), kPanelColour, monitor); }, "the panel",
          Alive());
  } catch (const std::runtime_error&) {
    KeepForAPerson(server_.Grab(server_.Screen()), "desktop-without-panel");
    throw;
  }
}

void RealDesktop::StartSway(int monitors) {
  const fs::path fifo = user_.Fifo("session.env");
  std::string config = "output X11-1 resolution " + std::to_string(first_.width) + "x" +
                       std::to_string(first_.height) + " position 0,0 scale " +
                       std::to_string(first_.scale) + "\n";
  if (monitors > 1) {
    config += "output X11-2 resolution " + std::to_string(kSecondMonitor.w) + "x" +
              std::to_string(kSecondMonitor.h) + " position " + std::to_string(kSecondMonitor.x) +
              ",0\n";
  }
  // The bar has no status command: with one that ends at once, swaybar 1.7
  // now and then (one start in some fifty with two outputs, under load)
  // spins on the processor and never draws itself.
  config +=
      "bar {\n  position top\n  colors {\n"
      "    background #cc3366\n  }\n}\n"
      "exec env > " +
      ShellQuoted(fifo.string()) + "\n";
  Write(user_.File("sway.config"), config);
  Start(user_.Run(
      "sway -c " + ShellQuoted(user_.File("sway.config").string()),
      {"WLR_BACKENDS=x11", "WLR_X11_OUTPUTS=" + std::to_string(monitors), "WLR_RENDERER=pixman"}));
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

void RealDesktop::StartWeston() {
  const fs::path fifo = user_.Fifo("session.env");
  const fs::path tell = user_.File("tell.sh");
  Write(tell, "#!/bin/sh\nexec env > " + ShellQuoted(fifo.string()) + "\n");
  fs::permissions(tell, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  Write(user_.File("weston.ini"),
        "[core]\nxwayland=true\n\n[shell]\nbackground-color=0xff404040\n"
        "panel-color=0xffcc3366\npanel-position=top\n\n[autolaunch]\npath=" +
            tell.string() + "\n");
  Start(user_.Run(
      "weston --backend=x11-backend.so --width=" + std::to_string(first_.width / first_.scale) +
      " --height=" + std::to_string(first_.height / first_.scale) +
      " --scale=" + std::to_string(first_.scale) + " --use-pixman --socket=mindpeek-0 --config=" +
      ShellQuoted(user_.File("weston.ini").string())));
  session_ = ReadEnvironment(fifo, Alive());
  AwaitPanel();
  // Weston's pointer follows the X server's only once it has been to the
  // top left-hand corner.
  server_.MovePointer(0, 0);
}

// KWin on Wayland, nested, without XWayland; its output's scale may be
// fractional. Debian's binary carries a file capability that a sandbox may
// refuse to exec, so a plain copy of it runs.
void RealDesktop::StartKwin() {
  const fs::path kwin = user_.File("kwin_wayland");
  fs::copy_file("/usr/bin/kwin_wayland", kwin);
  fs::permissions(kwin, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  const double scale = first_.fractional > 0 ? first_.fractional : first_.scale;
  const int width = static_cast<int>(std::lround(first_.width / scale));
  const int height = static_cast<int>(std::lround(first_.height / scale));
  char scaleText[32];
  std::snprintf(scaleText, sizeof scaleText, "%g", scale);
  Start(user_.Run("dbus-run-session -- " + ShellQuoted(kwin.string()) +
                  " --x11-display=" + server_.Name() + " --width " + std::to_string(width) +
                  " --height " + std::to_string(height) + " --scale " + scaleText +
                  " --socket mindpeek-0 --no-lockscreen --no-global-shortcuts"));
  session_["WAYLAND_DISPLAY"] = "mindpeek-0";
  // Up once its socket is there and its output, a window of the X server,
  // is viewable.
  Await(
      [&] {
        if (!fs::exists(user_.Runtime() / "mindpeek-0")) return false;
        Display* x = server_.Connection();
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) {
          return false;
        }
        bool viewable = false;
        for (unsigned int i = 0; i < count && !viewable; ++i) {
          XWindowAttributes attributes;
          viewable = XGetWindowAttributes(x, children[i], &attributes) &&
                     attributes.map_state == IsViewable && attributes.width == first_.width;
        }
        if (children) XFree(children);
        return viewable;
      },
      "kwin's output", Alive());
}

}  // namespace e2e

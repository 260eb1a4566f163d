// The end-to-end harness: processes, the X server, input and screenshots.
#include "tests/e2e/harness.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

// Starts an X server and a program on it as child processes, sends the program fake input and
// judges it by pixels read back from the root window. A session sets up the server, then the DPI,
// then an optional desktop, and starts the program last. Both kinds of child write to memory files
// that can be read while they run, so a failure can quote their output. Nearly all waiting is
// polling against a steady-clock deadline. Settle makes a screenshot dependable: it covers and
// uncovers part of the screen until two full shots in a row agree.
extern char** environ;

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// How often the X server is asked again while something is awaited.
constexpr milliseconds kPollInterval(2);

// Being noreturn, it can end a function such as Settle, which has no value to return once its
// rounds are used up.
[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what);
}

// Reads errno as it stands, so call it straight after the failing call, or set errno first as the
// spawn code does.
[[noreturn]] void FailErrno(const std::string& what) {
  Fail(what + ": " + std::strerror(errno));
}

// Never negative, because poll takes a negative timeout as "wait forever". The cast drops
// fractions, so less than a millisecond left already counts as 0.
int Remaining(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  off_t at = 0;
  for (;;) {
    // The child writes through a duplicate of this descriptor and shares its file offset. pread
    // leaves that offset alone; a plain read would move it and displace the child's next write.
    const ssize_t n = pread(fd, buffer, sizeof buffer, at);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    at += n;
  }
  return text;
}

// Follows the shell's convention: an exit code is passed on as it is, and death by a signal is 128
// plus its number, so SIGKILL (9) gives 137.
int ExitStatus(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return -1;
}

// Waits for a child through its pidfd; the status once it has ended, and
// what it used in `usage`.
std::optional<int> WaitChild(pid_t pid, int pidFd, milliseconds timeout, rusage& usage) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    int status = 0;
    // Asked before the deadline is looked at, so a timeout of 0 still collects a child that has
    // already ended.
    const pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) return ExitStatus(status);
    if (done < 0 && errno != EINTR) FailErrno("waitpid");
    const int left = Remaining(deadline);
    if (left == 0) return std::nullopt;
    // A pidfd becomes readable when its process ends, so this sleeps until then or until the time
    // is up. The result of poll is not needed: the loop asks wait4 again either way.
    pollfd fd{pidFd, POLLIN, 0};
    poll(&fd, 1, left);
  }
}

// A file that keeps what a child writes, readable at any time.
int NewLog(const char* name) {
  // Close-on-exec keeps the log out of unrelated children. The spawn actions hand it on with dup2,
  // whose copy does not carry the flag.
  const int fd = memfd_create(name, MFD_CLOEXEC);
  if (fd < 0) FailErrno("memfd_create");
  return fd;
}

// Xlib's default handler ends the test on any protocol error; a window that
// vanishes between two requests is normal here.
int IgnoreXError(Display*, XErrorEvent*) {
  // Requests that return a status, such as XGetWindowAttributes, still report the failure through
  // it, and the callers check that.
  return 0;
}

bool HasTitle(Display* display, Window window, const char* title) {
  for (const char* property : {"_NET_WM_NAME", "WM_NAME"}) {
    const Atom atom = XInternAtom(display, property, False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* value = nullptr;
    // The length is counted in 32-bit units, so up to 1024 bytes of the title are read. The
    // property may have any type, as titles are stored under more than one.
    if (XGetWindowProperty(display, window, atom, 0, 256, False, AnyPropertyType, &type, &format,
                           &count, &after, &value) != Success) {
      continue;
    }
    // A window without the property also gives Success, but with format 0, so it does not match.
    const bool match =
        value && format == 8 && std::string(reinterpret_cast<char*>(value), count) == title;
    if (value) XFree(value);
    if (match) return true;
  }
  return false;
}

// The position of the mask's lowest set bit: 0xff0000 gives 16. An empty mask gives 0 instead of
// looping forever.
int Shift(unsigned long mask) {
  int shift = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

// Counts the unbroken run of ones from `shift` upwards: 0xf800 with shift 11 gives 5.
int Bits(unsigned long mask, int shift) {
  int bits = 0;
  for (unsigned long m = mask >> shift; m & 1; m >>= 1) ++bits;
  return bits;
}

// A channel of `bits` bits as 8: the top 8 of a 10-bit channel, which hold
// the 8 bits that were drawn; a narrower one stretched over 0 to 255.
std::uint8_t Widened(unsigned long value, int bits) {
  // For 10 bits the shift is 2, so 1023 becomes 255.
  if (bits >= 8) return static_cast<std::uint8_t>(value >> (bits - 8));
  // Adding half the divisor rounds to nearest. With 5 bits, 16 becomes (4080 + 15) / 31 = 132 and
  // 31 becomes 255. A channel of no bits gives 0 and avoids dividing by zero.
  return static_cast<std::uint8_t>(
      bits > 0 ? (value * 255 + ((1ul << bits) - 1) / 2) / ((1ul << bits) - 1) : 0);
}

std::uint8_t Channel(unsigned long pixel, unsigned long mask, int shift) {
  return Widened((pixel & mask) >> shift, Bits(mask, shift));
}

}  // namespace

// Takes a colour as drawn through the same loss and widening as a grabbed pixel, so the two can be
// compared for equality. On a 5-bit channel 200 is cut to 25 and comes back as 206.
Rgb Shot::Shown(Rgb colour) const {
  const auto shown = [](std::uint8_t value, int width) {
    return width >= 8 ? value : Widened(static_cast<unsigned long>(value >> (8 - width)), width);
  };
  return Rgb{shown(colour.r, bits[0]), shown(colour.g, bits[1]), shown(colour.b, bits[2])};
}

Difference Compare(const Shot& a, const Shot& b) {
  // The loops use the same coordinates on both shots, so the areas must be equal in position as
  // well as size.
  if (!(a.area == b.area)) Fail("screenshots of different areas compared");
  Difference d;
  // The bounds start inside out, so the first differing pixel sets all four. Right and bottom are
  // exclusive: a single difference at (5, 7) gives (5, 7) 1 x 1.
  int left = a.area.Right(), top = a.area.Bottom(), right = a.area.x, bottom = a.area.y;
  for (int y = a.area.y; y < a.area.Bottom(); ++y) {
    for (int x = a.area.x; x < a.area.Right(); ++x) {
      if (a.At(x, y) == b.At(x, y)) continue;
      ++d.pixels;
      left = std::min(left, x);
      top = std::min(top, y);
      right = std::max(right, x + 1);
      bottom = std::max(bottom, y + 1);
    }
  }
  if (d.pixels) d.bounds = Rect{left, top, right - left, bottom - top};
  return d;
}

std::string Describe(const Difference& d) {
  if (!d.pixels) return "identical";
  return std::to_string(d.pixels) + " pixels differ, within (" + std::to_string(d.bounds.x) + ", " +
         std::to_string(d.bounds.y) + ") " + std::to_string(d.bounds.w) + " x " +
         std::to_string(d.bounds.h);
}

XServer::XServer(const ServerOptions& options) {
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) FailErrno("pipe");
  // The display number comes back on descriptor 3 of the server.
  constexpr int kReadyFd = 3;
  logFd_ = NewLog("xvfb");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, logFd_, 1);
  posix_spawn_file_actions_adddup2(&actions, logFd_, 2);
  int writeEnd = ready[1];
  // A plain dup2 of 3 onto itself would leave close-on-exec set and the server would lose the
  // pipe, so the end is first moved to 10 or above.
  if (writeEnd == kReadyFd) writeEnd = fcntl(ready[1], F_DUPFD_CLOEXEC, 10);
  posix_spawn_file_actions_adddup2(&actions, writeEnd, kReadyFd);
  // The actions run in order, so this must come after the dup2 calls, whose sources may lie above
  // 3.
  posix_spawn_file_actions_addclosefrom_np(&actions, kReadyFd + 1);

  const std::string screen = std::to_string(options.width) + "x" + std::to_string(options.height) +
                             "x" + std::to_string(options.depth);
  // -wr: a white root, so that a window that never paints does not pass for
  // the program's black.
  std::vector<std::string> command = options.command;
  // A command from the options replaces this one entirely: it must itself write the display number
  // to descriptor 3, and the size, depth and authority file given here are not applied to it.
  if (command.empty()) {
    // With -displayfd the server picks a free display number, so servers running side by side do
    // not collide. With -noreset it keeps its state when its last client leaves.
    command = {"Xvfb", "-displayfd", "3",   "-screen",  "0",
               screen, "-nolisten",  "tcp", "-noreset", "-wr"};
    if (!options.authority.empty()) {
      command.push_back("-auth");
      command.push_back(options.authority);
    }
  }
  std::vector<char*> argv;
  // These pointers lead into the strings of `command`, which must stay unchanged until the spawn
  // is done.
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int spawned = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (writeEnd != ready[1]) close(writeEnd);
  // Once the parent's copy is closed, a server that dies early shows as end of file. With the copy
  // open, that would only be noticed when the deadline passes.
  close(ready[1]);
  if (spawned != 0) {
    close(ready[0]);
    // posix_spawnp returns its error instead of setting errno, which FailErrno reads.
    errno = spawned;
    FailErrno("cannot start " + command[0]);
  }

  // The server writes its display number once it accepts connections.
  const auto deadline = Clock::now() + milliseconds(10000);
  std::string number;
  for (;;) {
    pollfd fd{ready[0], POLLIN, 0};
    if (poll(&fd, 1, Remaining(deadline)) <= 0) break;
    char c = 0;
    // Reads one byte at a time up to the newline: "99" and a newline give the display ":99". End
    // of file and a read error also stop here, and an empty number is then reported with the
    // server's log.
    if (read(ready[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(ready[0]);
  if (number.empty()) Fail(command[0] + " did not start: " + ReadAll(logFd_));
  name_ = ":" + number;

  // The handler holds for the whole process, not just this connection.
  XSetErrorHandler(IgnoreXError);
  if (!options.cookie.empty()) {
    static char kProtocol[] = "MIT-MAGIC-COOKIE-1";
    // Applies to connections opened afterwards, so it must come before XOpenDisplay. The length
    // leaves out the terminating zero.
    XSetAuthorization(kProtocol, sizeof kProtocol - 1, const_cast<char*>(options.cookie.data()),
                      static_cast<int>(options.cookie.size()));
  }
  // The deadline is the one used for the display number, so the whole start has ten seconds.
  while (!(display_ = XOpenDisplay(name_.c_str()))) {
    if (Remaining(deadline) == 0) Fail("Xvfb on " + name_ + " does not answer");
    std::this_thread::sleep_for(kPollInterval);
  }
  // Clears the process-wide setting again, so that a later connection does not offer this server's
  // cookie.
  if (!options.cookie.empty()) XSetAuthorization(nullptr, 0, nullptr, 0);
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display_, &event, &error, &major, &minor)) {
    Fail("Xvfb on " + name_ + " has no XTEST");
  }
}

Rect XServer::Screen() const {
  const int screen = DefaultScreen(display_);
  return Rect{0, 0, DisplayWidth(display_, screen), DisplayHeight(display_, screen)};
}

XServer::~XServer() {
  // Closed before the server is stopped: Xlib by default ends the whole process when it finds a
  // connection broken.
  if (display_) XCloseDisplay(display_);
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  if (logFd_ >= 0) close(logFd_);
}

Program::Program(const std::string& command, const std::string& display,
                 const std::vector<std::string>& environment) {
  stderrFd_ = NewLog("program-stderr");
  // The program must find our server and no other display; a later entry of
  // the same name wins.
  const auto name = [](const std::string& entry) { return entry.substr(0, entry.find('=') + 1); };
  std::vector<std::string> added;
  for (const std::string& entry : environment) {
    // Given A=1 and then A=2, only A=2 is left.
    std::erase_if(added, [&](const std::string& a) { return name(a) == name(entry); });
    added.push_back(entry);
  }
  // A DISPLAY in `environment` takes precedence over the `display` argument.
  if (std::none_of(added.begin(), added.end(), [&](auto& a) { return name(a) == "DISPLAY="; })) {
    added.push_back("DISPLAY=" + display);
  }
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    // An inherited WAYLAND_DISPLAY is dropped even when nothing replaces it. One listed in
    // `environment` still gets through, since the added entries are appended afterwards.
    if (name(entry) == "WAYLAND_DISPLAY=" ||
        std::any_of(added.begin(), added.end(), [&](auto& a) { return name(a) == name(entry); })) {
      continue;
    }
    env.push_back(entry);
  }
  env.insert(env.end(), added.begin(), added.end());
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, stderrFd_, 2);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  // A group of its own, so that whatever it starts ends with it.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);

  // With exec a simple command takes the shell's place, so the pid, the exit status and the peak
  // memory are the program's own and not the shell's.
  const std::string script = "exec " + command;
  const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
  const int spawned =
      posix_spawn(&pid_, "/bin/sh", &actions, &attributes, const_cast<char**>(argv), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) {
    errno = spawned;
    FailErrno("cannot start " + command);
  }
  // A child that has already ended has not been waited for yet, so its pid still belongs to it and
  // cannot have passed to another process.
  pidFd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  if (pidFd_ < 0) FailErrno("pidfd_open");
}

Program::~Program() {
  if (pid_ > 0) {
    // The negative pid addresses the whole process group, so helpers are killed even if the
    // program itself has already ended.
    kill(-pid_, SIGKILL);
    // A child can be collected only once; with the status already known, there is nothing left to
    // wait for.
    if (!status_) {
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }
  if (pidFd_ >= 0) close(pidFd_);
  if (stderrFd_ >= 0) close(stderrFd_);
}

bool Program::Running() {
  if (status_) return false;
  int status = 0;
  rusage usage{};
  if (wait4(pid_, &status, WNOHANG, &usage) == pid_) {
    // wait4 hands out the status a single time, so it is kept here for later calls of Running and
    // WaitExit and for the destructor.
    status_ = ExitStatus(status);
    peakKb_ = usage.ru_maxrss;
  }
  return !status_;
}

// Returns nothing if the program is still running at the timeout. No status is stored then, so the
// call can be repeated.
std::optional<int> Program::WaitExit(milliseconds timeout) {
  if (!status_) {
    rusage usage{};
    status_ = WaitChild(pid_, pidFd_, timeout, usage);
    if (status_) peakKb_ = usage.ru_maxrss;
  }
  return status_;
}

std::string Program::Stderr() const {
  return ReadAll(stderrFd_);
}

std::string LaunchCommand() {
  // The variable is used unquoted as a whole shell command, so it may carry arguments. An empty
  // value counts as unset.
  if (const char* launch = std::getenv("MINDPEEK_E2E_LAUNCH"); launch && *launch) return launch;
  // The path goes through the shell: quote it whole.
  std::string quoted = "'";
  for (const char c : std::string(MINDPEEK_E2E_PROGRAM)) {
    if (c == '\'') {
      // A single quote cannot stand inside single quotes: this closes them, adds an escaped quote
      // and opens them again, so it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

DesktopDpi::DesktopDpi(const std::string& display, int dpi) : display_(display), dpi_(dpi) {
  // 0 leaves the desktop's DPI alone, here and in the destructor.
  if (dpi_ == 0) return;
  if (const int status = Set(dpi_); status != 0) {
    Fail("setting the desktop's DPI to " + std::to_string(dpi_) + " failed with status " +
         std::to_string(status));
  }
}

DesktopDpi::~DesktopDpi() {
  if (dpi_ != 0) Set(96);
}

int DesktopDpi::Set(int dpi) const {
  const char* set = std::getenv("MINDPEEK_E2E_SET_DPI");
  // The exec that Program puts in front reaches only printf, the first command of the pipeline.
  // The shell's status is that of xrdb, the last one.
  const std::string command =
      set && *set ? std::string(set) + " " + std::to_string(dpi)
                  : "printf 'Xft.dpi: " + std::to_string(dpi) + "\\n' | xrdb -merge";
  Program setter(command, display_);
  const std::optional<int> status = setter.WaitExit(milliseconds(30000));
  // -1 stands for a command still running after 30 seconds; the destructor of `setter` then kills
  // it.
  return status ? *status : -1;
}

// Searches the whole window tree, not just the root's children, because a window manager may put
// the program's window inside a frame of its own. Returns None if nothing matches.
Window FindViewable(Display* display, const std::string& title) {
  std::vector<Window> pending = {DefaultRootWindow(display)};
  while (!pending.empty()) {
    const Window window = pending.back();
    pending.pop_back();
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) continue;
    for (unsigned int i = 0; i < count; ++i) {
      XWindowAttributes attributes;
      // Nothing below an unmapped window can be viewable, so its whole subtree is skipped, as is a
      // window that vanished in the meantime.
      if (!XGetWindowAttributes(display, children[i], &attributes) ||
          attributes.map_state != IsViewable) {
        continue;
      }
      if (HasTitle(display, children[i], title.c_str())) {
        const Window found = children[i];
        XFree(children);
        return found;
      }
      pending.push_back(children[i]);
    }
    if (children) XFree(children);
  }
  return None;
}

Session::Session(const std::string& launch, const ServerOptions& server)
    : Session(server, nullptr, launch) {}

// The DPI is set before the desktop and the program start, so both can find it in place. The
// program comes last because its command and environment are taken from the desktop, if there is
// one.
Session::Session(const ServerOptions& server, const DesktopMaker& desktop,
                 const std::string& launch)
    : server_(server),
      dpi_(server_.Name(), server.dpi),
      desktop_(desktop ? desktop(server_) : nullptr),
      program_(desktop_ ? desktop_->ProgramCommand(launch) : launch, server_.Name(),
               desktop_ ? desktop_->ProgramEnvironment() : std::vector<std::string>{}) {}

Session::~Session() = default;

// Called from the waiting loops, so a program that has died is reported at once with its status
// and stderr instead of as a timeout.
void Session::FailIfEnded(const std::string& what) {
  if (program_.Running()) return;
  // Running has just stored the status, so a wait of 0 returns it.
  Fail("the program ended with status " + std::to_string(*program_.WaitExit(milliseconds(0))) +
       " while " + what + "; its stderr: " + program_.Stderr());
}

Window Session::WaitForWindow(milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (const Window found = FindViewable(X(), "Mindpeek"); found != None) return found;
    FailIfEnded("waiting for its window");
    if (Remaining(deadline) == 0) Fail("no viewable window titled Mindpeek appeared");
    std::this_thread::sleep_for(kPollInterval);
  }
}

Rect Session::Geometry(Window window) const {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(X(), window, &attributes)) Fail("the window is gone");
  int x = 0, y = 0;
  Window child = None;
  // The attributes give a position relative to the parent, which may be a window manager's frame.
  // Translating the window's own (0, 0) gives its place on the screen.
  XTranslateCoordinates(X(), window, DefaultRootWindow(X()), 0, 0, &x, &y, &child);
  return Rect{x, y, attributes.width, attributes.height};
}

Shot Session::Grab(const Rect& area) const {
  return server_.Grab(area);
}

void XServer::MovePointer(int x, int y) const {
  XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
  XSync(display_, False);
}

// Reads the root window, so the shot holds whatever is visible there, other windows included. The
// area must lie on the screen, or XGetImage fails.
Shot XServer::Grab(const Rect& area) const {
  XImage* image =
      XGetImage(display_, DefaultRootWindow(display_), area.x, area.y,
                static_cast<unsigned>(area.w), static_cast<unsigned>(area.h), AllPlanes, ZPixmap);
  if (!image) Fail("cannot read the screen");
  Shot shot{area, std::vector<Rgb>(static_cast<std::size_t>(area.w) * area.h)};
  const int rs = Shift(image->red_mask), gs = Shift(image->green_mask),
            bs = Shift(image->blue_mask);
  // Capped at 8 because Widened has already cut wider channels down to 8 bits.
  shot.bits = {std::min(Bits(image->red_mask, rs), 8), std::min(Bits(image->green_mask, gs), 8),
               std::min(Bits(image->blue_mask, bs), 8)};
  for (int y = 0; y < area.h; ++y) {
    for (int x = 0; x < area.w; ++x) {
      unsigned long pixel = 0;
      // The usual layout is read straight from memory, stepping by bytes_per_line since rows may
      // be padded. Any other goes through XGetPixel, which handles the format.
      if (image->bits_per_pixel == 32 && image->byte_order == LSBFirst) {
        std::uint32_t value = 0;
        std::memcpy(&value, image->data + y * image->bytes_per_line + 4 * x, 4);
        pixel = value;
      } else {
        pixel = XGetPixel(image, x, y);
      }
      shot.pixels[static_cast<std::size_t>(y * area.w + x)] =
          Rgb{Channel(pixel, image->red_mask, rs), Channel(pixel, image->green_mask, gs),
              Channel(pixel, image->blue_mask, bs)};
    }
  }
  XDestroyImage(image);
  return shot;
}

Shot Session::WaitForScreen(const std::function<bool(const Shot&)>& ready, const std::string& what,
                            milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    Shot shot = Grab();
    // The screen is judged before the program's state and the deadline, so a last shot that is
    // ready still counts.
    if (ready(shot)) return shot;
    FailIfEnded("waiting for " + what);
    if (Remaining(deadline) == 0) Fail("timed out waiting for " + what);
    std::this_thread::sleep_for(kPollInterval);
  }
}

Shot Session::WaitForFirstPaint() {
  window_ = WaitForWindow();
  const Rect screen = Screen();
  const Shot painted = WaitForScreen(
      [&](const Shot& s) {
        const int right = screen.Right() - 1, bottom = screen.Bottom() - 1;
        // The root starts white, so a white corner means the window has not painted there yet.
        return !(s.At(right, 0) == kWhite) && !(s.At(0, bottom) == kWhite) &&
               !(s.At(right, bottom) == kWhite);
      },
      "the window's first paint");
  return Settle(painted);
}

// Modifiers are pressed in the order given and released in reverse. A key symbol is only turned
// into its key, so one that needs Shift must have Shift among the modifiers. On return the server
// has the events, but the program may not have acted on them yet.
void Session::Key(KeySym key, std::initializer_list<KeySym> modifiers) {
  Display* display = X();
  const auto code = [&](KeySym sym) {
    const KeyCode keyCode = XKeysymToKeycode(display, sym);
    if (!keyCode) Fail(std::string("no key for ") + XKeysymToString(sym));
    return keyCode;
  };
  for (KeySym modifier : modifiers) XTestFakeKeyEvent(display, code(modifier), True, CurrentTime);
  XTestFakeKeyEvent(display, code(key), True, CurrentTime);
  XTestFakeKeyEvent(display, code(key), False, CurrentTime);
  for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it) {
    XTestFakeKeyEvent(display, code(*it), False, CurrentTime);
  }
  XSync(display, False);
}

void Session::Click(int x, int y, unsigned button) {
  Display* display = X();
  // A button event carries no position of its own, so the pointer has to be moved first.
  XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
  XTestFakeButtonEvent(display, button, True, CurrentTime);
  XTestFakeButtonEvent(display, button, False, CurrentTime);
  XSync(display, False);
}

Rect Session::ProbeArea(const Shot& current) const {
  // The most textured tile: a server that filled the uncovered part with a
  // background colour would then show as a difference, not pass as content.
  constexpr int kTile = 32;
  // The middle of the area is the fallback when no tile is free of the probe's colour.
  Rect best{current.area.x + (current.area.w - kTile) / 2,
            current.area.y + (current.area.h - kTile) / 2, kTile, kTile};
  // Starts below zero so that a clean tile of one flat colour, with 0 edges, still beats the
  // fallback.
  long bestEdges = -1;
  // Only whole tiles are tried: an area 100 pixels wide has them at offsets 0, 32 and 64.
  for (int ty = current.area.y; ty + kTile <= current.area.Bottom(); ty += kTile) {
    for (int tx = current.area.x; tx + kTile <= current.area.Right(); tx += kTile) {
      long edges = 0;
      bool clean = true;
      for (int y = ty; y < ty + kTile && clean; ++y) {
        for (int x = tx; x < tx + kTile; ++x) {
          // Such a tile would look covered even after the program had repainted it, and Barrier
          // would wait in vain.
          if (current.At(x, y) == kProbeColour) clean = false;
          if (x + 1 < tx + kTile && !(current.At(x, y) == current.At(x + 1, y))) ++edges;
        }
      }
      if (clean && edges > bestEdges) {
        bestEdges = edges;
        best = Rect{tx, ty, kTile, kTile};
      }
    }
  }
  return best;
}

void Session::CoverAndUncover(const Rect& area) {
  Display* display = X();
  XSetWindowAttributes attributes{};
  // Keeps the window manager from framing, moving or delaying the probe.
  attributes.override_redirect = True;
  XColor colour{};
  // Multiplying by 257 stretches 8 bits over X's 16: 255 becomes 65535.
  colour.red = static_cast<unsigned short>(kProbeColour.r * 257);
  colour.green = static_cast<unsigned short>(kProbeColour.g * 257);
  colour.blue = static_cast<unsigned short>(kProbeColour.b * 257);
  if (!XAllocColor(display, DefaultColormap(display, DefaultScreen(display)), &colour)) {
    Fail("cannot allocate the probe's colour");
  }
  attributes.background_pixel = colour.pixel;
  const Window probe =
      XCreateWindow(display, DefaultRootWindow(display), area.x, area.y,
                    static_cast<unsigned>(area.w), static_cast<unsigned>(area.h), 0, CopyFromParent,
                    InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
  XMapRaised(display, probe);
  XSync(display, False);
  const auto covered = [&] {
    const Shot tile = Grab(area);
    return std::all_of(tile.pixels.begin(), tile.pixels.end(),
                       [](Rgb p) { return p == kProbeColour; });
  };
  const auto deadline = Clock::now() + milliseconds(2000);
  // The probe must really have been seen before it goes. Otherwise Barrier could take the old,
  // never covered content for a repaint.
  while (!covered()) {
    if (Remaining(deadline) == 0) Fail("the probe window does not show");
    std::this_thread::sleep_for(kPollInterval);
  }
  XUnmapWindow(display, probe);
  XDestroyWindow(display, probe);
  XSync(display, False);
}

// Uses a repaint as a sign of progress: the uncovered tile loses the probe's colour once its
// content has been drawn again. The tile serves only as the signal; the result is a new shot of
// the screen.
Shot Session::Barrier(const Shot& current) {
  const Rect area = ProbeArea(current);
  CoverAndUncover(area);
  const auto deadline = Clock::now() + milliseconds(5000);
  for (;;) {
    const Shot tile = Grab(area);
    // A single pixel left in the probe's colour means the repaint is not finished.
    if (std::none_of(tile.pixels.begin(), tile.pixels.end(),
                     [](Rgb p) { return p == kProbeColour; })) {
      // A window that vanished uncovers the root, not the program's content.
      FailIfEnded("settling");
      return Grab();
    }
    FailIfEnded("waiting for it to repaint");
    if (Remaining(deadline) == 0) Fail("the program did not repaint the uncovered area");
    std::this_thread::sleep_for(kPollInterval);
  }
}

Shot Session::Settle(const Shot& current) {
  // A program that copies a frame to the X server in pieces, over time, may
  // repaint the probe's area from a frame still on its way; two barriers in a
  // row that see the same screen show that nothing more was on its way.
  Shot settled = Barrier(current);
  // Each round compares the two latest shots: if the barriers see A, B, B, the second round
  // returns B. A screen that never repeats itself within 50 rounds, such as a running animation,
  // ends in the failure below.
  for (int round = 0; round < 50; ++round) {
    Shot again = Barrier(settled);
    if (Compare(settled, again).pixels == 0) return again;
    settled = std::move(again);
  }
  Fail("the screen keeps changing");
}

}  // namespace e2e

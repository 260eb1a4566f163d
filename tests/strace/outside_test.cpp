// Nothing outside the window: a whole run of the real program (the intro,
// two rounds, Escape) under strace, on a private Xvfb with a fresh home
// directory. The trace must show no file opened for writing and no file
// changed (caches included), no process started, no socket but the one to
// the display (and the desktop's session bus, when the session names one),
// and no file of the program's own looked for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/desktops/on_screen.h"
#include "tests/strace/trace.h"
#include "tests/support/played.h"
#include "tests/support/printing.h"
#include "tests/support/real_desktops.h"
#include "tests/support/session.h"

namespace e2e {
namespace {

// Rows of the tables print by their names.
using testing_support::PrintTo;

using namespace std::chrono_literals;
namespace fs = std::filesystem;

bool OpensForWriting(const Call& call) {
  if (call.name == "creat") return true;
  if (call.name != "open" && call.name != "openat" && call.name != "openat2") return false;
  for (const char* flag : {"O_WRONLY", "O_RDWR", "O_CREAT", "O_TRUNC", "O_APPEND"}) {
    if (call.args.find(flag) != std::string::npos) return true;
  }
  return false;
}

bool ChangesFiles(const Call& call) {
  static const std::vector<std::string> kChanging = {
      "mkdir",     "mkdirat", "rmdir",    "unlink",    "unlinkat",   "rename",   "renameat",
      "renameat2", "link",    "linkat",   "symlink",   "symlinkat",  "truncate", "chmod",
      "fchmodat",  "chown",   "lchown",   "fchownat",  "utime",      "utimes",   "utimensat",
      "mknod",     "mknodat", "setxattr", "lsetxattr", "removexattr"};
  return std::find(kChanging.begin(), kChanging.end(), call.name) != kChanging.end();
}

struct TraceCase {
  const char* name;
  // The session bus the desktop names, if any: the one local socket besides
  // the display's that SDL is allowed to open.
  bool sessionBus;
  // A face the person put in their own font folder, which no font cache
  // knows yet: fontconfig would write a cache for it.
  bool uncachedFont = false;
  // A Wayland session (sway), where the display is the compositor's socket
  // and the window's buffers are memory-backed files.
  bool wayland = false;
};

class WholeRun : public testing::TestWithParam<TraceCase> {};

TEST_P(WholeRun, TouchesNothingOutsideTheWindow) {
  TempDir dir("trace");
  const fs::path home = dir.Path() / "home";
  fs::create_directory(home);
  const bool wayland = GetParam().wayland;
  if (wayland && geteuid() == 0) {
    // The desktop's user writes the trace and owns the home.
    for (const fs::path& path : {dir.Path(), home}) {
      ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
    }
  }
  if (GetParam().uncachedFont) {
    const fs::path fonts = home / ".local/share/fonts";
    fs::create_directories(fonts);
    fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", fonts / "DejaVuSerif.ttf");
  }
  std::vector<std::string> homeBefore;
  for (const auto& entry : fs::recursive_directory_iterator(home)) {
    homeBefore.push_back(entry.path().string());
  }
  const fs::path trace = dir.Path() / "trace";
  const fs::path bus = dir.Path() / "session-bus";
  // On Wayland the runtime folder holds the compositor's socket.
  std::string environment = std::string("-u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_DATA_HOME") +
                            (wayland ? "" : " -u XDG_RUNTIME_DIR") +
                            " -u DBUS_SESSION_BUS_ADDRESS HOME=" + ShellQuoted(home.string());
  if (GetParam().sessionBus) {
    environment += " DBUS_SESSION_BUS_ADDRESS=unix:path=" + ShellQuoted(bus.string());
  }
  const std::string tracer = "env " + environment +
                             " strace -f -qq -e trace=%file,%network,%process,memfd_create -o " +
                             ShellQuoted(trace.string());
  RealDesktop* desktop = nullptr;
  std::unique_ptr<Session> run;
  if (wayland) {
    run = std::make_unique<Session>(
        ServerOptions{.width = kWidth, .height = kHeight}, [&](XServer& server) {
          auto made = std::make_unique<RealDesktop>(server, Kind::kSway, Route::kWayland, 1,
                                                    MINDPEEK_DESKTOP_PROGRAM);
          made->WrapProgram(tracer);
          desktop = made.get();
          server.MovePointer(kWidth - 1, kHeight - 1);
          return made;
        });
  } else {
    run = std::make_unique<Session>(tracer + " " + LaunchCommand());
  }
  Session& session = *run;

  // Intro, two rounds, Escape: the run that a person makes.
  if (wayland) {
    Glyphs glyphs;
    PlayRounds(session, kMonitor, glyphs, 2, false, Route::kWayland);
  } else {
    Shot shot = session.WaitForFirstPaint();
    for (int round = 0; round < 2; ++round) {
      shot = ClickToReveal(session, EnterTable(session, shot));
    }
  }
  session.Key(XK_Escape);
  ASSERT_EQ(session.Prog().WaitExit(5000ms), 0) << session.Prog().Stderr();

  const std::vector<Call> calls = ReadTrace(trace);
  ASSERT_FALSE(calls.empty()) << "no trace";
  const int main = calls.front().pid;
  ASSERT_EQ(calls.front().name, "execve");
  const std::string executable = PathOf(calls.front());

  // The display's socket, by name or in the abstract namespace; on Wayland
  // the compositor's, and never the X server that the session names too.
  const std::string number = session.X() ? std::string(DisplayString(session.X())).substr(1) : "";
  const std::string displaySocket =
      wayland ? (desktop->RuntimeDir() / desktop->SessionVariable("WAYLAND_DISPLAY")).string()
              : "/tmp/.X11-unix/X" + number;
  int windowFiles = 0;

  int displayConnections = 0;
  for (const Call& call : calls) {
    const std::string path = PathOf(call);
    if (OpensForWriting(call)) ADD_FAILURE() << "opens a file for writing: " << call.line;
    if (ChangesFiles(call)) ADD_FAILURE() << "changes a file: " << call.line;

    if (StartsAProcess(call, calls.front())) ADD_FAILURE() << "starts a process: " << call.line;
    if (call.pid != main && call.name == "execve") ADD_FAILURE() << call.line;

    if (call.name == "socket") {
      if (call.args.rfind("AF_UNIX", 0) != 0) ADD_FAILURE() << "not a local socket: " << call.line;
    }
    if (call.name == "connect") {
      const bool toDisplay = call.args.find("\"" + displaySocket + "\"") != std::string::npos ||
                             call.args.find("@\"" + displaySocket + "\"") != std::string::npos;
      // Quotes as chars: GCC 12 at -O3 warns falsely of overlapping copies
      // when a literal is put before a temporary string (its bug 105329).
      const bool toBus =
          GetParam().sessionBus && call.args.find('"' + bus.string() + '"') != std::string::npos;
      displayConnections += toDisplay && !Failed(call);
      if (!toDisplay && !toBus) ADD_FAILURE() << "connects elsewhere: " << call.line;
    }
    for (const char* serving : {"bind", "listen", "accept", "accept4"}) {
      if (call.name == serving) ADD_FAILURE() << "serves a socket: " << call.line;
    }

    // The window's pixels go to the compositor in files of memory only.
    if (call.name == "memfd_create") {
      windowFiles += !Failed(call);
      continue;
    }
    // A settings file of its own would carry the program's name.
    std::string lower = path;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.find("mindpeek") != std::string::npos && path != executable &&
        path != displaySocket) {
      ADD_FAILURE() << "looks for a file of its own: " << call.line;
    }
  }
  EXPECT_GE(displayConnections, 1) << "the trace shows no connection to the display";
  if (wayland) {
    EXPECT_GE(windowFiles, 1) << "no memory-backed file holds the window's buffers";
  }

  // Nothing was left in the home directory, caches included.
  std::vector<std::string> homeAfter;
  for (const auto& entry : fs::recursive_directory_iterator(home)) {
    homeAfter.push_back(entry.path().string());
  }
  std::sort(homeBefore.begin(), homeBefore.end());
  std::sort(homeAfter.begin(), homeAfter.end());
  EXPECT_EQ(homeAfter, homeBefore) << "the home directory changed";
}

INSTANTIATE_TEST_SUITE_P(Outside, WholeRun,
                         testing::Values(TraceCase{"NoSessionBus", false},
                                         TraceCase{"WithASessionBus", true},
                                         TraceCase{"UncachedUserFont", false, true},
                                         TraceCase{"OnSwaysWayland", false, false, true}),
                         testing_support::CaseName());

}  // namespace
}  // namespace e2e

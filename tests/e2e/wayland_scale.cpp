// The trick on native Wayland at scale 1 and 2: sway (wlroots) on its X11
// back end inside a private Xvfb, its output at the row's scale, the program
// a Wayland client of it (no DISPLAY), driven by XTest on the Xvfb (sway
// passes the keys and the pointer on) and judged from grim's screenshots of
// the output, which hold its device pixels.
//
// Not part of the test command: sway refuses to run as root, so this runs it
// as the unprivileged user 65534 (setpriv), which needs root to begin with,
// and it needs sway and grim. Run it by hand:
//   build/tests/e2e/mindpeek_wayland_scale
// It is written to move into the desktops' suite.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/scale_round.h"
#include "tests/e2e/screen_reading.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kNobody = 65534;
constexpr milliseconds kPoll(2);

// A screenshot in grim's binary PPM.
Shot ReadPpm(std::FILE* in) {
  char magic[3] = {};
  int width = 0, height = 0, max = 0;
  if (std::fscanf(in, "%2s %d %d %d", magic, &width, &height, &max) != 4 ||
      std::string(magic) != "P6" || max != 255 || std::fgetc(in) == EOF) {
    throw std::runtime_error("grim gave no screenshot");
  }
  Shot shot{Rect{0, 0, width, height},
            std::vector<Rgb>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height))};
  std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    if (std::fread(row.data(), 1, row.size(), in) != row.size()) {
      throw std::runtime_error("grim's screenshot ends early");
    }
    for (int x = 0; x < width; ++x) {
      const std::size_t at = static_cast<std::size_t>(x) * 3;
      shot.pixels[static_cast<std::size_t>(y * width + x)] = Rgb{row[at], row[at + 1], row[at + 2]};
    }
  }
  return shot;
}

std::string Quoted(const std::string& s) {
  std::string quoted = "'";
  for (const char c : s) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// sway on its X11 back end in a private Xvfb of the output's device size.
class SwayDesktop final : public ScaledDesktop {
 public:
  explicit SwayDesktop(int s)
      : server_(Desktop{kScreenWidth * s, kScreenHeight * s, 0}), dir_("mindpeek-sway") {
    namespace fs = std::filesystem;
    const fs::path home = dir_.Path() / "home", runtime = dir_.Path() / "runtime";
    fs::create_directory(home);
    fs::create_directory(runtime);
    const fs::path config = dir_.Path() / "config";
    std::ofstream(config) << "output * scale " << s << "\n"
                          << "output * mode --custom " << kScreenWidth * s << "x"
                          << kScreenHeight * s << "\n"
                          << "xwayland disable\n";
    chmod(dir_.Path().c_str(), 0755);
    chmod(runtime.c_str(), 0700);
    for (const fs::path& p : {home, runtime, config}) {
      if (chown(p.c_str(), kNobody, kNobody) != 0) throw std::runtime_error("chown " + p.string());
    }
    runtime_ = runtime.string();
    const std::string env = "HOME=" + Quoted(home.string()) +
                            " XDG_RUNTIME_DIR=" + Quoted(runtime_) +
                            " WLR_BACKENDS=x11 WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1";
    sway_.emplace("env " + env + " setpriv --reuid=" + std::to_string(kNobody) +
                      " --regid=" + std::to_string(kNobody) + " --clear-groups sway -c " +
                      Quoted(config.string()),
                  server_.Name());
    socket_ = WaitForSocket();
    program_.emplace(Wayland() + " " + LaunchCommand(), server_.Name());
  }

  Rect Screen() const override { return server_.Screen(); }

  // The intro, once it is on the output whole: its five lines of ink, the
  // same in two screenshots in a row.
  Shot FirstScreen() override {
    return WaitFor([](const Shot& shot) { return InkRows(shot, shot.area).size() == 5; },
                   "the intro");
  }

  // A frame reaches the output in one commit: the first screenshot that
  // differs from `current` and stays so is the program's answer.
  Shot After(const Shot& current) override {
    return WaitFor([&](const Shot& shot) { return Compare(shot, current).pixels > 0; },
                   "the next screen");
  }

  void Key(KeySym key) override { server_.Key(key); }
  void Click(int x, int y) override { server_.Click(x, y); }
  std::optional<int> WaitExit(milliseconds timeout) override { return program_->WaitExit(timeout); }
  std::string Stderr() override { return program_->Stderr(); }

 private:
  // The environment of a client of this sway and no other display.
  std::string Wayland() const {
    return "env -u DISPLAY WAYLAND_DISPLAY=" + socket_ + " XDG_RUNTIME_DIR=" + Quoted(runtime_);
  }

  std::string WaitForSocket() {
    const auto deadline = Clock::now() + milliseconds(10000);
    for (;;) {
      for (const auto& entry : std::filesystem::directory_iterator(runtime_)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("wayland-", 0) == 0 && name.find('.') == std::string::npos) return name;
      }
      if (!sway_->Running()) throw std::runtime_error("sway ended: " + sway_->Stderr());
      if (Clock::now() > deadline) throw std::runtime_error("sway opened no socket");
      std::this_thread::sleep_for(kPoll);
    }
  }

  Shot Grab() {
    const std::string command = Wayland() + " grim -t ppm -";
    std::FILE* grim = popen(command.c_str(), "r");
    if (!grim) throw std::runtime_error("cannot start grim");
    try {
      Shot shot = ReadPpm(grim);
      pclose(grim);
      return shot;
    } catch (...) {
      pclose(grim);
      throw;
    }
  }

  template <typename Ready>
  Shot WaitFor(Ready ready, const std::string& what) {
    const auto deadline = Clock::now() + milliseconds(10000);
    std::optional<Shot> last;
    for (;;) {
      Shot shot = Grab();
      if (last && ready(shot) && Compare(*last, shot).pixels == 0) return shot;
      if (!program_->Running()) {
        throw std::runtime_error("the program ended waiting for " + what + ": " +
                                 program_->Stderr());
      }
      if (Clock::now() > deadline) throw std::runtime_error("timed out waiting for " + what);
      last = std::move(shot);
    }
  }

  XServer server_;
  TempDir dir_;
  std::string runtime_;
  std::string socket_;
  std::optional<Program> sway_;
  std::optional<Program> program_;
};

class WaylandScale : public testing::TestWithParam<int> {};

TEST_P(WaylandScale, ARoundPlaysAtTheOutputsScale) {
  SwayDesktop desktop(GetParam());
  PlayRoundAtScale(desktop, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Sway, WaylandScale, testing::Values(1, 2),
                         [](const testing::TestParamInfo<int>& scale) {
                           return "Scale" + std::to_string(scale.param);
                         });

}  // namespace
}  // namespace e2e

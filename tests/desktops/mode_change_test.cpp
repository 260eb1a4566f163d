// The monitor's mode changes under the trick on real desktops: X window
// managers, whose full-screen state must follow the new size, and sway, whose
// output takes another mode under its native Wayland client.
#include "tests/e2e/mode_change.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "tests/support/printing.h"
#include "tests/support/real_desktops.h"
#include "tests/support/session.h"

namespace e2e {
namespace {

// Rows of the tables print by their names.
using testing_support::PrintTo;

constexpr Output kLargeOutput{1920, 1080, 1};

// Sway's output, a window of the X server at its origin, as the monitor. A
// compositor shows each frame of the program's whole but on its own time, so
// a screen counts once two grabs in a row show it the same.
class SwayOutput final : public ChangingMonitor {
 public:
  SwayOutput()
      : session_(ServerOptions{.width = kLargeOutput.width, .height = kLargeOutput.height},
                 [&](XServer& server) {
                   auto desktop =
                       std::make_unique<RealDesktop>(server, Kind::kSway, Route::kWayland, 1,
                                                     MINDPEEK_DESKTOP_PROGRAM, kLargeOutput);
                   sway_ = desktop.get();
                   return desktop;
                 }) {}

  Rect Monitor() const override { return monitor_; }
  void SetMode(int width, int height) override {
    sway_->SetOutputMode(width, height);
    monitor_ = Rect{0, 0, width, height};
  }
  Shot FirstScreen() override {
    return Await([](const Shot& shot) { return InkRows(shot, shot.area).size() == 5; },
                 "the intro");
  }
  Shot Await(const std::function<bool(const Shot&)>& ready, const std::string& what) override {
    const auto deadline = Clock::now() + 10000ms;
    std::optional<Shot> last;
    for (;;) {
      Shot shot = Crop(session_.Grab(), monitor_);
      if (last && last->area == shot.area && ready(shot) && Compare(*last, shot).pixels == 0) {
        return shot;
      }
      if (!session_.Prog().Running()) {
        Fail("the program ended while waiting for " + what + "; " + session_.Prog().Stderr());
      }
      if (Clock::now() > deadline) {
        KeepForAPerson(
            session_.Grab(),
            testing::UnitTest::GetInstance()->current_test_info()->name() + ("-" + what));
        Fail("timed out waiting for " + what +
             "; the program's stderr: " + session_.Prog().Stderr());
      }
      last = std::move(shot);
      std::this_thread::sleep_for(5ms);
    }
  }
  // Input that changes nothing shows nothing to wait for; what comes next
  // (a mode change, more input) reaches the program after it, through sway,
  // in order.
  Shot After(const Shot& current, bool changes) override {
    return Await(
        [&](const Shot& shot) {
          return !changes || !(shot.area == current.area) || Compare(shot, current).pixels > 0;
        },
        "the next screen");
  }
  Session& Of() override { return session_; }

 private:
  RealDesktop* sway_ = nullptr;
  Session session_;
  Rect monitor_{0, 0, kLargeOutput.width, kLargeOutput.height};
};

struct ModeCase {
  const char* name;
  Kind kind;
  Screen screen;
};

class ModeChangeOnDesktop : public testing::TestWithParam<ModeCase> {};

TEST_P(ModeChangeOnDesktop, TheScreenThatIsUpIsDrawnAnewAndTheRoundGoesOn) {
  const ModeCase& c = GetParam();
  if (c.kind == Kind::kSway) {
    SwayOutput sway;
    PlayThroughModeChanges(sway, c.screen);
    return;
  }
  Session session(ServerOptions{.width = kLargeOutput.width, .height = kLargeOutput.height},
                  [&](XServer& server) {
                    return std::make_unique<RealDesktop>(server, c.kind, Route::kX11, 1,
                                                         MINDPEEK_DESKTOP_PROGRAM, kLargeOutput);
                  });
  XServerMonitor monitor(session);
  PlayThroughModeChanges(monitor, c.screen);
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, ModeChangeOnDesktop,
    testing::Values(ModeCase{"OpenboxIntro", Kind::kOpenbox, Screen::kIntro},
                    ModeCase{"OpenboxTableAfterOneClick", Kind::kOpenbox, Screen::kTable},
                    ModeCase{"OpenboxReveal", Kind::kOpenbox, Screen::kReveal},
                    ModeCase{"Xfwm4TableAfterOneClick", Kind::kXfwm4, Screen::kTable},
                    ModeCase{"SwayIntro", Kind::kSway, Screen::kIntro},
                    ModeCase{"SwayTableAfterOneClick", Kind::kSway, Screen::kTable},
                    ModeCase{"SwayReveal", Kind::kSway, Screen::kReveal}),
    testing_support::CaseName());

}  // namespace
}  // namespace e2e

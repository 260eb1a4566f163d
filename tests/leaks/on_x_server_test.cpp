// The hundred rounds on SDL's X11 driver, on a private Xvfb: the back end's
// real path (window, shared-memory presentation, X events), under the leak
// checker that the build names in MINDPEEK_LEAK_COMMAND; and rounds of the
// Wayland window's real path on sway under the same checker.
#include <gtest/gtest.h>

#include <chrono>

#include "tests/desktops/on_screen.h"
#include "tests/support/real_desktops.h"
#include "tests/support/session.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

TEST(Leaks, HundredRoundsOnTheX11Driver) {
  // No SDL_VIDEODRIVER: the program picks X11 from DISPLAY as it would on a
  // desktop.
  Session session(std::string("env -u SDL_VIDEODRIVER ") + MINDPEEK_LEAK_COMMAND);
  const std::optional<int> status = session.Prog().WaitExit(300s);
  ASSERT_TRUE(status) << "still running after five minutes";
  const std::string report = session.Prog().Stderr();
  EXPECT_EQ(*status, 0) << report;
  EXPECT_NE(report.find("hundred_rounds: 100 tables, 100 reveals, status 0"), std::string::npos)
      << report;
}

// The program's own Wayland window on sway, played by a person's keys and
// clicks, under the same checker: a few rounds, since each screen is awaited
// as shown, then Escape, which ends it with status 0 only without a leak.
TEST(Leaks, RoundsOnSwaysWayland) {
  Session session(ServerOptions{.width = kWidth, .height = kHeight}, [&](XServer& server) {
    auto desktop = std::make_unique<RealDesktop>(server, Kind::kSway, Route::kWayland, 1,
                                                 MINDPEEK_DESKTOP_PROGRAM);
    desktop->WrapProgram(MINDPEEK_LEAK_CHECKER);
    server.MovePointer(kWidth - 1, kHeight - 1);
    return desktop;
  });
  Glyphs glyphs;
  PlayRounds(session, kMonitor, glyphs, 3, false, Route::kWayland, 60s);
  session.Key(XK_Escape);
  const std::optional<int> status = session.Prog().WaitExit(120s);
  ASSERT_TRUE(status) << "still running two minutes after Escape";
  EXPECT_EQ(*status, 0) << session.Prog().Stderr();
}

}  // namespace
}  // namespace e2e

// The hundred rounds on SDL's X11 driver, on a private Xvfb: the back end's
// real path (window, shared-memory presentation, X events), under the leak
// checker that the build names in MINDPEEK_LEAK_COMMAND.
#include <gtest/gtest.h>

#include <chrono>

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

}  // namespace
}  // namespace e2e

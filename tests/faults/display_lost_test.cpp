// The X server gone while the program shows a screen: it ends within two seconds with one line.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <optional>

#include "tests/faults/faults.h"
#include "tests/support/played.h"
#include "tests/support/printing.h"
#include "tests/support/session.h"

namespace e2e {
namespace {

// Rows of the tables print by their names.
using testing_support::PrintTo;
using namespace std::chrono_literals;

// Our own connection dies with the server too; the test carries on and lets
// the session close it quietly.
int QuietIoError(Display*) {
  return 0;
}
void KeepGoing(Display*, void*) {}

struct LostCase {
  const char* name;
  int signal;
  Screen screen;
};

class DisplayLost : public testing::TestWithParam<LostCase> {};

TEST_P(DisplayLost, EndsWithinTwoSecondsWithOneLine) {
  const LostCase& c = GetParam();
  Session session;
  PlayTo(session, c.screen);

  const pid_t server = ServerPid(session.X());
  ASSERT_GT(server, 1);
  XSetIOErrorHandler(QuietIoError);
  XSetIOErrorExitHandler(session.X(), KeepGoing, nullptr);
  ASSERT_EQ(kill(server, c.signal), 0);

  const std::optional<int> status = session.Prog().WaitExit(2000ms);
  ASSERT_TRUE(status) << "the program hangs with its X server gone";
  EXPECT_EQ(*status, 1) << "128 + n would be a signal (a crash or a core dump)";
  ExpectOneClearLine(session.Prog().Stderr(), "display lost");
}

INSTANTIATE_TEST_SUITE_P(Faults, DisplayLost,
                         testing::Values(LostCase{"KilledOnTheTable", SIGKILL, Screen::kTable},
                                         LostCase{"ShutDownOnTheTable", SIGTERM, Screen::kTable},
                                         LostCase{"KilledOnTheIntro", SIGKILL, Screen::kIntro},
                                         LostCase{"KilledOnTheReveal", SIGKILL, Screen::kReveal}),
                         testing_support::CaseName());

}  // namespace
}  // namespace e2e

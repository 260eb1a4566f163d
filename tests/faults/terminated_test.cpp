// Asked to end by a signal: status 0 within a second on every screen, also while the X server
// answers nothing.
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

// The rows without `serverStopped` cover each of the three screens once; those with it send each
// of the two signals once.
struct TerminationCase {
  const char* name;
  int signal;
  Screen screen;
  bool serverStopped = false;
};

class Terminated : public testing::TestWithParam<TerminationCase> {};

TEST_P(Terminated, EndsWithinASecond) {
  const TerminationCase& c = GetParam();
  if (AnotherProgramUnderTest()) GTEST_SKIP() << "the desktop build's own signal handling";
  Session session;
  PlayTo(session, c.screen);
  const pid_t server = ServerPid(session.X());
  // kill treats 0 and negative numbers as groups of processes, and 1 is init, so such a value must
  // never reach the calls below.
  ASSERT_GT(server, 1);
  if (c.serverStopped) {
    // Stopped before the signal is sent, so the program has to end without an answer from the
    // server.
    ASSERT_EQ(kill(server, SIGSTOP), 0);
  }
  ASSERT_EQ(kill(session.Prog().Pid(), c.signal), 0);
  const std::optional<int> status = session.Prog().WaitExit(1000ms);
  // Resumed before the status is checked: a failed ASSERT returns from the test at once and would
  // leave the server stopped while the session is torn down.
  if (c.serverStopped) kill(server, SIGCONT);
  ASSERT_TRUE(status) << "still running a second after the signal";
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(session.Prog().Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, Terminated,
    testing::Values(TerminationCase{"SigtermOnTheIntro", SIGTERM, Screen::kIntro},
                    TerminationCase{"SigintOnTheTable", SIGINT, Screen::kTable},
                    TerminationCase{"SigtermOnTheReveal", SIGTERM, Screen::kReveal},
                    TerminationCase{"SigtermWithTheServerStopped", SIGTERM, Screen::kTable, true},
                    TerminationCase{"SigintWithTheServerStopped", SIGINT, Screen::kIntro, true}),
    testing_support::CaseName());

}  // namespace
}  // namespace e2e

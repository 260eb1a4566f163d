// A storm of input: a stuck button or a bouncing key. Nothing the program reads is lost behind it,
// memory stays near what the intro took, and Escape behind it still ends the program at once.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <vector>

#include "tests/faults/faults.h"
#include "tests/support/played.h"
#include "tests/support/printing.h"
#include "tests/support/proc.h"
#include "tests/support/screen_reading.h"
#include "tests/support/session.h"
#include "tests/support/storms.h"

namespace e2e {
namespace {

// Rows of the tables print by their names.
using testing_support::PrintTo;
using namespace std::chrono_literals;

constexpr int kStorm = 40000;

// (The memory is read from /proc/PID/status: the peak that wait4 would give
// is no use here, it counts the memory of the test itself, whose address
// space the program's process had until its first exec.)

struct StormCase {
  const char* name;
  Screen from;                // the screen the storm comes on
  KeySym key;                 // pressed kStorm times; 0 for clicks
  std::vector<int> pictures;  // clicked in turn, kStorm clicks in all
  // The program is stopped while the storm comes, so that all of it waits in
  // the queue at once, as behind a handler that takes its time.
  bool queued = false;
  // Enter leads the storm: the table is drawn while the clicks wait, and they
  // count on it.
  bool enterFirst = false;
};

// The row's storm, and Escape behind it where `escape`; the X server has
// taken all of it, and the program runs again, when this returns.
void Blow(Session& session, const StormCase& c, bool escape) {
  const pid_t pid = session.Prog().Pid();
  if (c.queued && kill(pid, SIGSTOP) != 0) throw std::runtime_error("cannot stop the program");
  if (c.enterFirst) SendKeys(session.X(), XK_Return, 1);
  if (c.key) {
    SendKeys(session.X(), c.key, kStorm);
  } else {
    std::vector<Rect> places;
    for (const int i : c.pictures) places.push_back(TeleporterPlace(i));
    SendClicks(session.X(), places, kStorm / static_cast<int>(places.size()));
  }
  if (escape) SendKeys(session.X(), XK_Escape, 1);
  if (c.queued && kill(pid, SIGCONT) != 0) throw std::runtime_error("cannot resume the program");
}

class Storm : public testing::TestWithParam<StormCase> {};

TEST_P(Storm, NothingReadIsLostAndEscapeEndsItAtOnce) {
  const StormCase& c = GetParam();
  if (AnotherProgramUnderTest()) GTEST_SKIP() << "the desktop build's own event loop";
  Session session;
  const pid_t pid = session.Prog().Pid();
  Shot shot = PlayTo(session, Screen::kIntro);
  const long introKb = StatusKb(pid, "VmRSS");
  ASSERT_GT(introKb, 0);
  if (c.from == Screen::kTable) shot = EnterTable(session, shot);

  // The storm, then the screen once the program has read it all: the expose
  // that tells so waits behind the whole storm, as an Escape would, and is
  // lost with it where the queue overflows.
  Blow(session, c, false);
  const Shot after = session.Settle(shot);
  if (c.enterFirst) {
    // Every click came after the Enter: the first on each picture counted.
    EXPECT_TRUE(OnlyGreys(after, after.area)) << "no reveal";
  } else if (c.key) {
    EXPECT_TRUE(ShowsAllPictures(after, kScreenWidth, kScreenHeight)) << "no table";
  } else {
    // One picture clicked, however often, changes nothing to see.
    EXPECT_EQ(Describe(Compare(shot, after)), "identical");
  }
  // A storm that comes while the program runs is read as it comes. One that
  // waited whole while the program was stopped is read whole from the X
  // server into Xlib's queue before SDL hands on the first event of it, so
  // there the memory follows the storm's length, not the program.
  if (!c.queued) {
    EXPECT_LE(StatusKb(pid, "VmHWM"), introKb * 3 / 2) << "on the intro " << introKb << " kB";
  }

  // The same storm, with Escape behind it.
  Blow(session, c, true);
  const auto sent = std::chrono::steady_clock::now();
  const std::optional<int> status = session.Prog().WaitExit(5000ms);
  ASSERT_TRUE(status) << "still running 5 s after Escape; stderr: " << session.Prog().Stderr();
  EXPECT_LE(std::chrono::steady_clock::now() - sent, 5000ms);
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(session.Prog().Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, Storm,
    testing::Values(StormCase{"ClicksOnATeleporter", Screen::kTable, 0, {0}},
                    StormCase{"KeyPresses", Screen::kTable, XK_Return, {}},
                    StormCase{"QueuedClicksOnATeleporter", Screen::kTable, 0, {0}, true},
                    StormCase{"QueuedKeyPresses", Screen::kTable, XK_Return, {}, true},
                    StormCase{
                        "ClicksWhileTheTableIsDrawn", Screen::kIntro, 0, {0, 1, 2}, true, true}),
    testing_support::CaseName());

}  // namespace
}  // namespace e2e

// A key held down: its repeats are presses of their own.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include "tests/faults/faults.h"
#include "tests/support/played.h"
#include "tests/support/screen_reading.h"
#include "tests/support/session.h"
#include "tests/support/storms.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// A key held down repeats, and each repeat is a press of its own: Enter held
// from the intro starts a new table once the reveal is shown.
TEST(KeyRepeat, AHeldEnterStartsTheNextTableFromTheReveal) {
  if (AnotherProgramUnderTest()) GTEST_SKIP() << "the desktop build's own event loop";
  Session session;
  const Shot intro = PlayTo(session, Screen::kIntro);
  HoldKey(session.X(), XK_Return, true);
  const Shot table = session.Settle(intro);
  ASSERT_TRUE(ShowsAllPictures(table, kScreenWidth, kScreenHeight));
  // (ClickToReveal would wait for a reveal that the next repeat may take away.)
  for (int i = 0; i < 3; ++i) ClickPicture(session, i);
  // The repeats that came on the table changed nothing; the first on the
  // reveal draws a new table, with no key pressed anew.
  session.WaitForScreen(
      [&](const Shot& s) {
        return ShowsAllPictures(s, kScreenWidth, kScreenHeight) && Compare(s, table).pixels > 0;
      },
      "a new table from the held Enter");
  HoldKey(session.X(), XK_Return, false);
  session.Key(XK_Escape);
  EXPECT_EQ(session.Prog().WaitExit(1000ms), 0);
  EXPECT_EQ(session.Prog().Stderr(), "");
}

}  // namespace
}  // namespace e2e

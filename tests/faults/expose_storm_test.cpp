// A storm of exposes, and Escape behind it.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <optional>

#include "tests/faults/faults.h"
#include "tests/support/played.h"
#include "tests/support/session.h"
#include "tests/support/storms.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// A storm of exposes: another window mapped and unmapped over the trick a
// thousand times, which SDL folds as they come, and Escape behind it.
TEST(ExposeStorm, EscapeBehindAThousandExposesEndsTheProgram) {
  Session session;
  PlayTo(session, Screen::kTable);
  Display* x = session.X();
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  const Window cover = XCreateWindow(x, DefaultRootWindow(x), 100, 100, 400, 300, 0, CopyFromParent,
                                     InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
  for (int i = 0; i < 1000; ++i) {
    XMapRaised(x, cover);
    XUnmapWindow(x, cover);
  }
  XDestroyWindow(x, cover);
  SendKeys(x, XK_Escape, 1);
  const std::optional<int> status = session.Prog().WaitExit(5000ms);
  ASSERT_TRUE(status) << "still running 5 s after Escape";
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(session.Prog().Stderr(), "");
}

}  // namespace
}  // namespace e2e

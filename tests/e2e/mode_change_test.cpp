// The monitor's mode changes under the trick, with no window manager: the
// window follows by itself. (The desktops suite has the same rows under a
// window manager.)
#include "tests/e2e/mode_change.h"

#include <gtest/gtest.h>

#include "tests/support/printing.h"
#include "tests/support/session.h"

namespace e2e {
namespace {

// Rows of the tables print by their names.
using testing_support::PrintTo;

struct ModeCase {
  const char* name;
  Screen screen;
};

class ModeChange : public testing::TestWithParam<ModeCase> {};

TEST_P(ModeChange, TheScreenThatIsUpIsDrawnAnewAndTheRoundGoesOn) {
  if (!ModeChangesReachTheProgram()) {
    GTEST_SKIP() << "wine tells its programs of no mode change made outside it; "
                    "MINDPEEK_E2E_SET_MODE names the Windows program that makes one";
  }
  Session session(LaunchCommand(), ServerOptions{.width = 1920, .height = 1080});
  XServerMonitor monitor(session);
  PlayThroughModeChanges(monitor, GetParam().screen);
}

INSTANTIATE_TEST_SUITE_P(NoWindowManager, ModeChange,
                         testing::Values(ModeCase{"Intro", Screen::kIntro},
                                         ModeCase{"TableAfterOneClick", Screen::kTable},
                                         ModeCase{"Reveal", Screen::kReveal}),
                         testing_support::CaseName());

}  // namespace
}  // namespace e2e

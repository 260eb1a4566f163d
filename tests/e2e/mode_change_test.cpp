// The monitor's mode changes under the trick, with no window manager: the
// window follows by itself. (The desktops suite has the same rows under a
// window manager.)
#include "tests/e2e/mode_change.h"

#include <gtest/gtest.h>

#include <ostream>

#include "tests/e2e/harness.h"

namespace e2e {
namespace {

struct ModeCase {
  const char* name;
  Screen screen;
};

inline void PrintTo(const ModeCase& c, std::ostream* out) {
  *out << c.name;
}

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
                         [](const testing::TestParamInfo<ModeCase>& c) { return c.param.name; });

}  // namespace
}  // namespace e2e

// No display, or one that names no server: one line, status 1, at once.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/faults/faults.h"
#include "tests/support/printing.h"
#include "tests/support/session.h"

namespace e2e {
namespace {

// Rows of the tables print by their names.
using testing_support::PrintTo;
using namespace std::chrono_literals;

struct NoDisplayCase {
  const char* name;
  // Set for the program (after DISPLAY, WAYLAND_DISPLAY and SDL_VIDEODRIVER
  // are removed).
  std::string environment;
};

class NoDisplay : public testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplay, EndsWithOneLineAndStatusOne) {
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " +
                              GetParam().environment + " " + LaunchCommand();
  // The display handed to Program is removed again by env.
  Program program(command, UnusedDisplay());
  const std::optional<int> status = program.WaitExit(1000ms);
  ASSERT_TRUE(status) << "still running after a second; stderr: " << program.Stderr();
  EXPECT_EQ(*status, 1);
  ExpectOneClearLine(program.Stderr(), "display");
}

TempDir& RuntimeDir() {
  static TempDir dir("mindpeek-faults");
  return dir;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, NoDisplay,
    testing::Values(NoDisplayCase{"NothingSet", ""},
                    NoDisplayCase{"DisplayNamesNoServer", "DISPLAY=" + UnusedDisplay()},
                    NoDisplayCase{"X11AskedForWithoutDisplay", "SDL_VIDEODRIVER=x11"},
                    NoDisplayCase{"WaylandOnlyAndNoCompositorAnswers",
                                  "WAYLAND_DISPLAY=mindpeek-no-such-socket XDG_RUNTIME_DIR=" +
                                      RuntimeDir().Path().string()},
                    NoDisplayCase{"NeitherXNorWaylandAnswers",
                                  "DISPLAY=" + UnusedDisplay() +
                                      " WAYLAND_DISPLAY=mindpeek-no-such-socket" +
                                      " XDG_RUNTIME_DIR=" + RuntimeDir().Path().string()}),
    testing_support::CaseName());

}  // namespace
}  // namespace e2e

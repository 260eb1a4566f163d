// Other surroundings: a screen of another depth, few file descriptors, a
// small stack. The program plays two whole rounds there as on the usual
// screen, or ends with one line.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/faults/faults.h"
#include "tests/support/played.h"
#include "tests/support/printing.h"
#include "tests/support/proc.h"
#include "tests/support/session.h"

namespace e2e {
namespace {

// Rows of the tables print by their names.
using testing_support::PrintTo;
using namespace std::chrono_literals;

// one line.

struct SurroundingsCase {
  const char* name;
  int depth;           // of the screen, in bits
  std::string prefix;  // put before the program's command
  std::string line;    // where the program cannot play: its one line
};

// `usual`, from a screen of 24 bits, as the screen that `other` came from
// shows it.
Shot AsOn(Shot usual, const Shot& other) {
  for (Rgb& p : usual.pixels) p = other.Shown(p);
  usual.bits = other.bits;
  return usual;
}

class Surroundings : public testing::TestWithParam<SurroundingsCase> {};

TEST_P(Surroundings, PlaysAsOnTheUsualScreenOrEndsWithOneLine) {
  const SurroundingsCase& c = GetParam();
  if (AnotherProgramUnderTest()) GTEST_SKIP() << "the desktop build's own window and files";
  Session session(c.prefix + LaunchCommand(), ServerOptions{c.depth});
  if (!c.line.empty()) {
    const std::optional<int> status = session.Prog().WaitExit(1000ms);
    ASSERT_TRUE(status) << "still running after a second";
    EXPECT_EQ(*status, 1);
    EXPECT_EQ(session.Prog().Stderr(), c.line + "\n");
    return;
  }
  const pid_t pid = session.Prog().Pid();
  Shot shot = PlayTo(session, Screen::kIntro);
  {
    Session usual;
    EXPECT_EQ(Describe(Compare(AsOn(PlayTo(usual, Screen::kIntro), shot), shot)), "identical")
        << "the intro differs from the one on a 24-bit screen with no limits";
  }
  const int descriptors = OpenDescriptors(pid);
  for (int round = 0; round < 2; ++round) {
    shot = ClickToReveal(session, EnterTable(session, shot));
    EXPECT_EQ(OpenDescriptors(pid), descriptors) << "after round " << round + 1;
  }
  session.Key(XK_Escape);
  EXPECT_EQ(session.Prog().WaitExit(1000ms), 0);
  EXPECT_EQ(session.Prog().Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, Surroundings,
    testing::Values(SurroundingsCase{"TenBitScreen", 30, "", ""},
                    SurroundingsCase{"SixteenBitScreen", 16, "", ""},
                    SurroundingsCase{"FifteenBitScreen", 15, "", ""},
                    SurroundingsCase{
                        "EightBitScreen", 8, "",
                        "mindpeek: cannot draw in the window: the X server offers no true-colour "
                        "visual of 15, 16, 24 or 32 bits (its screen has 8)"},
                    // Standard input, output and error, the display's connection, and
                    // room to spare: the font must not take one per size.
                    SurroundingsCase{"EightDescriptors", 24, "prlimit --nofile=8 -- ", ""},
                    // A stack too small for fontconfig's reading of its configuration
                    // (it crashed at 88 KiB), found before any library runs; and the
                    // least stack the program asks for, on which it plays.
                    SurroundingsCase{"StackOf88KiB", 24, "prlimit --stack=90112 -- ",
                                     "mindpeek: cannot start: its stack may grow to 88 KiB only, "
                                     "and it needs 512 KiB; raise the limit (ulimit -s 512)"},
                    SurroundingsCase{"StackOfWhatItNeeds", 24, "prlimit --stack=524288 -- ", ""}),
    testing_support::CaseName());

}  // namespace
}  // namespace e2e

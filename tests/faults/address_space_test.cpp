// Memory running out anywhere: the program's address space limited (prlimit
// --as) in steps, from where the loader can start it up to where it plays a
// whole round. At every step it either plays the whole trick or ends with one
// line and status 1: never a crash, an abort, a hang or a half-drawn screen.
// The test command sweeps the laptop's screen in 1 MB steps and takes a few
// limits at 8K; the whole sweep on both is `MINDPEEK_SWEEP_STEP_MB=1`
// (tests/faults/README.md).
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>

#include "tests/faults/faults.h"
#include "tests/support/played.h"
#include "tests/support/printing.h"
#include "tests/support/screen_reading.h"
#include "tests/support/session.h"

namespace e2e {
namespace {

using testing_support::PrintTo;
using namespace std::chrono_literals;

struct SweepCase {
  const char* name;
  int width;  // of the screen, in device pixels
  int height;
  int dpi;     // the desktop's Xft.dpi; 0: none
  int s;       // the scale the program draws at there
  int stepMb;  // in the test command
};

// Where picture `index` is on the table of a screen at scale `s`.
Rect PlaceAtScale(const Shot& shot, int index, int s) {
  const Rect place = TeleporterPlace(index, shot.area.w / s, shot.area.h / s);
  return Rect{place.x * s, place.y * s, place.w * s, place.h * s};
}

// Picture `index` on the table, each of its pixels s x s on the screen.
bool ShowsPictureAtScale(const Shot& shot, int index, int s) {
  const forms::Image& image = Artwork()[static_cast<std::size_t>(index)];
  const Rect place = PlaceAtScale(shot, index, s);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t argb = image.argb[static_cast<std::size_t>(y * image.width + x)];
      const Rgb want{static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8),
                     static_cast<std::uint8_t>(argb)};
      const int px = place.x + x * s, py = place.y + y * s;
      if (!shot.area.Contains(px, py) || !(shot.At(px, py) == shot.Shown(want))) return false;
    }
  }
  return true;
}

// A whole round at scale `s`: the intro as the program shows it without a
// limit, the table with its three pictures, the reveal after three clicks,
// and Escape ending it with status 0. Throws where the program did not get
// there.
void PlayWholeRound(Session& session, const Shot& intro, int s) {
  const Shot first = session.WaitForFirstPaint();
  if (Describe(Compare(intro, first)) != "identical") throw std::runtime_error("a changed intro");
  session.Key(XK_Return);
  const Shot table = session.Settle(first);
  for (int i = 0; i < 3; ++i) {
    if (!ShowsPictureAtScale(table, i, s)) throw std::runtime_error("a table without its pictures");
  }
  for (int i = 0; i < 3; ++i) {
    const Rect place = PlaceAtScale(table, i, s);
    session.Click(place.x + place.w / 2, place.y + place.h / 2);
  }
  const Shot reveal = session.Settle(table);
  if (!OnlyGreys(reveal, reveal.area)) throw std::runtime_error("no reveal after three clicks");
  session.Key(XK_Escape);
  if (session.Prog().WaitExit(2000ms) != 0) throw std::runtime_error("Escape did not end it");
}

// The step asked for the whole sweep, if any.
int SweepStepMb() {
  const char* step = std::getenv("MINDPEEK_SWEEP_STEP_MB");
  return step && std::atoi(step) > 0 ? std::atoi(step) : 0;
}

int StepMb(const SweepCase& c) {
  return SweepStepMb() > 0 ? SweepStepMb() : c.stepMb;
}

class AddressSpace : public testing::TestWithParam<SweepCase> {};

TEST_P(AddressSpace, EachLimitPlaysTheWholeTrickOrEndsWithOneLine) {
  const SweepCase& c = GetParam();
  if (AnotherProgramUnderTest()) GTEST_SKIP() << "the desktop build's own allocations";
  // Reading an 8K screen again and again is slow on a busy machine: the test
  // command takes the limits around where it failed before (below).
  if (c.stepMb == 0 && SweepStepMb() == 0) GTEST_SKIP() << "the whole sweep only";
  const ServerOptions server{.width = c.width, .height = c.height, .dpi = c.dpi};
  Shot intro;
  {
    Session unlimited(LaunchCommand(), server);
    intro = unlimited.WaitForFirstPaint();
  }
  bool loaded = false;
  // Far below any limit it plays at: the loader's own failures come first.
  for (int mb = 16; mb <= 1024; mb += StepMb(c)) {
    SCOPED_TRACE(std::to_string(mb) + " MB");
    Session session("prlimit --as=" + std::to_string(static_cast<long long>(mb) << 20) + " -- " +
                        LaunchCommand(),
                    server);
    try {
      PlayWholeRound(session, intro, c.s);
      std::cout << mb << " MB: a whole round\n";
      return;
    } catch (const std::exception& failed) {
      const std::optional<int> status = session.Prog().WaitExit(3000ms);
      ASSERT_TRUE(status) << "neither played nor ended (" << failed.what() << ")";
      const std::string errors = session.Prog().Stderr();
      if (!loaded && *status == 127 &&
          errors.find("error while loading shared libraries") != std::string::npos) {
        continue;  // the loader's, before any code of ours runs
      }
      loaded = true;
      std::cout << mb << " MB: status " << *status << ", " << errors;
      ASSERT_EQ(*status, 1) << failed.what() << "; stderr:\n" << errors;
      ExpectOneClearLine(errors, "mindpeek: ");
      if (HasFatalFailure()) return;
    }
  }
  FAIL() << "it never played a whole round";
}

INSTANTIATE_TEST_SUITE_P(Faults, AddressSpace,
                         testing::Values(SweepCase{"Laptop", 1280, 800, 0, 1, 1},
                                         SweepCase{"EightKAtScaleTwo", 7680, 4320, 192, 2, 0}),
                         testing_support::CaseName());

// The test command's share at 8K and a scale of 2: limits about where the
// pictures' enlargement ran out of memory before (an abort at 156 MB). Each
// ends with one line and status 1, or shows its window and ends on Escape.
class AddressSpaceAt8K : public testing::TestWithParam<int> {};

TEST_P(AddressSpaceAt8K, EndsWithOneLineOrPlays) {
  if (AnotherProgramUnderTest()) GTEST_SKIP() << "the desktop build's own allocations";
  const int mb = GetParam();
  Session session(
      "prlimit --as=" + std::to_string(static_cast<long long>(mb) << 20) + " -- " + LaunchCommand(),
      ServerOptions{.width = 7680, .height = 4320, .dpi = 192});
  try {
    session.WaitForWindow();
    session.Key(XK_Escape);
  } catch (const std::exception&) {
    // It ended before its window was shown, or as it was.
  }
  const std::optional<int> status = session.Prog().WaitExit(5000ms);
  ASSERT_TRUE(status) << "neither played nor ended";
  if (*status == 0) {
    EXPECT_EQ(session.Prog().Stderr(), "");
    return;
  }
  EXPECT_EQ(*status, 1);
  ExpectOneClearLine(session.Prog().Stderr(), "mindpeek: ");
}

INSTANTIATE_TEST_SUITE_P(Faults, AddressSpaceAt8K, testing::Values(132, 150, 156, 162),
                         [](const testing::TestParamInfo<int>& row) {
                           return std::to_string(row.param) + "MB";
                         });

}  // namespace
}  // namespace e2e

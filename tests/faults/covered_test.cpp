// Another window over ours, then gone: the screen comes back exactly.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include "tests/faults/faults.h"
#include "tests/support/played.h"
#include "tests/support/printing.h"
#include "tests/support/session.h"

namespace e2e {
namespace {

// Rows of the tables print by their names.
using testing_support::PrintTo;

struct CoverCase {
  const char* name;
  Screen screen;
  Rect area = Rect{0, 0, kScreenWidth, kScreenHeight};  // covered and uncovered
};

class Covered : public testing::TestWithParam<CoverCase> {};

TEST_P(Covered, RepaintsExactlyAsItWas) {
  const CoverCase& c = GetParam();
  Session session;
  const Shot before = PlayTo(session, c.screen);

  session.CoverAndUncover(c.area);
  // The uncovered part keeps the other window's colour until the program
  // repaints it.
  const Shot after = session.WaitForScreen(
      [&](const Shot& s) {
        for (int y = c.area.y; y < c.area.Bottom(); ++y) {
          for (int x = c.area.x; x < c.area.Right(); ++x) {
            if (s.At(x, y) == Session::kProbeColour) return false;
          }
        }
        return true;
      },
      "the uncovered part to be repainted");
  EXPECT_EQ(Describe(Compare(before, after)), "identical");
  EXPECT_TRUE(session.Prog().Running());
}

INSTANTIATE_TEST_SUITE_P(Faults, Covered,
                         testing::Values(CoverCase{"WholeIntro", Screen::kIntro},
                                         CoverCase{"WholeTable", Screen::kTable},
                                         CoverCase{"WholeReveal", Screen::kReveal},
                                         // Across the left picture and into the table.
                                         CoverCase{"PartOfTheTable", Screen::kTable,
                                                   Rect{60, 300, 500, 220}}),
                         testing_support::CaseName());

}  // namespace
}  // namespace e2e

// The window resized while running: what is shown stays as drawn, and the
// next screen is laid out for the new size.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "tests/faults/faults.h"
#include "tests/support/played.h"
#include "tests/support/screen_reading.h"
#include "tests/support/session.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// The window resized while running. (Xvfb's RandR offers one fixed mode and
// refuses a new screen size, so the window itself is resized, as a window
// manager does for a maximised window when the screen changes.)

class Resized : public testing::Test {
 protected:
  void Resize(int w, int h) {
    XResizeWindow(session_.X(), session_.ProgramWindow(), static_cast<unsigned>(w),
                  static_cast<unsigned>(h));
    XSync(session_.X(), False);
  }
  // The screen once the program has handled everything sent so far, in a
  // window of w x h: the probe that tells so must land on the window, not on
  // the root around it.
  Shot SettleIn(const Shot& current, int w, int h) {
    return session_.Settle(
        Crop(current, Rect{0, 0, std::min(w, current.area.w), std::min(h, current.area.h)}));
  }
  // The screen once the window is w x h and the program has handled that.
  Shot AtSize(int w, int h, const Shot& current) {
    EXPECT_EQ(session_.Geometry(session_.ProgramWindow()), (Rect{0, 0, w, h}));
    return SettleIn(current, w, h);
  }
  // What lies inside the window's w x h is the old screen, cut or with black
  // added.
  void ExpectKept(const Shot& before, const Shot& after, int w, int h) {
    const int keptW = std::min(w, before.area.w), keptH = std::min(h, before.area.h);
    const Rect kept{0, 0, keptW, keptH};
    EXPECT_EQ(Describe(Compare(Crop(before, kept), Crop(after, kept))), "identical")
        << "the screen was not kept as drawn";
    if (w > keptW) {
      EXPECT_EQ(NonBlackBounds(after, Rect{keptW, 0, w - keptW, h}).w, 0) << "new area not black";
    }
    if (h > keptH) {
      EXPECT_EQ(NonBlackBounds(after, Rect{0, keptH, w, h - keptH}).w, 0) << "new area not black";
    }
  }
  // The grid grey frame is centred in a window of w x h.
  void ExpectTableCentredIn(const Shot& table, int w, int h) {
    const std::optional<Lattice> lattice = FindLattice(Crop(table, Rect{0, 0, w, h}));
    ASSERT_TRUE(lattice) << "no lattice";
    const Rect frame = lattice->Frame();
    EXPECT_LE(std::abs(frame.x + frame.w / 2.0 - w / 2.0), 1.0);
    EXPECT_LE(std::abs(frame.y + frame.h / 2.0 - h / 2.0), 1.0);
    EXPECT_TRUE(ShowsAllPictures(table, w, h))
        << "the pictures are not placed for " << w << " x " << h;
  }

  Session session_;
};

TEST_F(Resized, TheScreenStaysAndTheNextIsLaidOutForTheNewSize) {
  constexpr int kSmallW = 1024, kSmallH = 640;
  const Shot intro = PlayTo(session_, Screen::kIntro);

  // Smaller on the intro: the intro stays as drawn, cut at the new edges.
  Resize(kSmallW, kSmallH);
  const Shot smallIntro = AtSize(kSmallW, kSmallH, intro);
  ExpectKept(intro, smallIntro, kSmallW, kSmallH);

  // The table that follows fits the smaller window, and its pictures count.
  session_.Key(XK_Return);
  const Shot table = SettleIn(smallIntro, kSmallW, kSmallH);
  ExpectTableCentredIn(table, kSmallW, kSmallH);
  for (int i = 0; i < 3; ++i) ClickPicture(session_, i, kSmallW, kSmallH);
  const Shot reveal = SettleIn(table, kSmallW, kSmallH);
  EXPECT_TRUE(OnlyGreys(reveal, Rect{0, 0, kSmallW, kSmallH})) << "no reveal";

  // Larger again on the reveal: the reveal stays, the new area is black, and
  // the next table fills the whole screen.
  Resize(kScreenWidth, kScreenHeight);
  const Shot bigReveal = AtSize(kScreenWidth, kScreenHeight, reveal);
  ExpectKept(Crop(reveal, Rect{0, 0, kSmallW, kSmallH}), bigReveal, kScreenWidth, kScreenHeight);
  session_.Key(XK_Return);
  ExpectTableCentredIn(session_.Settle(bigReveal), kScreenWidth, kScreenHeight);

  session_.Key(XK_Escape);
  EXPECT_EQ(session_.Prog().WaitExit(1000ms), 0);
  EXPECT_EQ(session_.Prog().Stderr(), "");
}

// Resized under the table: it stays as drawn; pictures cut off by the new
// edge stay where they were, the program goes on and Escape still ends it.
TEST_F(Resized, TheTableStaysAsDrawn) {
  const Shot table = PlayTo(session_, Screen::kTable);
  Resize(900, 600);
  ExpectKept(table, AtSize(900, 600, table), 900, 600);
  EXPECT_TRUE(ShowsPicture(session_.Grab(), 0, TeleporterPlace(0)));
  session_.Key(XK_Escape);
  EXPECT_EQ(session_.Prog().WaitExit(1000ms), 0);
}

}  // namespace
}  // namespace e2e

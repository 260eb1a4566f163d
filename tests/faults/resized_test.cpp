// The window resized while running, as a window manager resizes it: the
// screen that is up is drawn anew for the window's new size, and the round
// goes on.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "tests/e2e/mode_change.h"
#include "tests/faults/faults.h"
#include "tests/support/played.h"
#include "tests/support/screen_reading.h"
#include "tests/support/session.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

class Resized : public testing::Test {
 protected:
  void Resize(int w, int h) {
    XResizeWindow(session_.X(), session_.ProgramWindow(), static_cast<unsigned>(w),
                  static_cast<unsigned>(h));
    XSync(session_.X(), False);
  }
  // An expose of the whole window, as a window manager sends one, queued to
  // reach the program with what is sent next.
  void QueueExpose() {
    XEvent expose{};
    expose.xexpose.type = Expose;
    expose.xexpose.window = session_.ProgramWindow();
    expose.xexpose.width = kScreenWidth;
    expose.xexpose.height = kScreenHeight;
    XSendEvent(session_.X(), session_.ProgramWindow(), False, ExposureMask, &expose);
  }
  // The window's part of the screen once the program has handled everything
  // sent so far: the probe that tells so must land on the window, not on the
  // root around it.
  Shot SettleIn(const Shot& current, int w, int h) {
    return Crop(session_.Settle(Crop(
                    current, Rect{0, 0, std::min(w, current.area.w), std::min(h, current.area.h)})),
                Rect{0, 0, w, h});
  }
  // Resized from `from` to `to` with `screen` up: drawn anew for the new size.
  Shot ResizedFrom(const Shot& before, Screen screen, const Rect& from, const Rect& to) {
    Resize(to.w, to.h);
    const Shot after = session_.WaitForScreen(
        [&](const Shot& shot) {
          return session_.Geometry(session_.ProgramWindow()) == to &&
                 DrawnAnew(before, Crop(shot, to), screen, from, to);
        },
        "the screen drawn anew for " + std::to_string(to.w) + " x " + std::to_string(to.h));
    const Shot settled = SettleIn(after, to.w, to.h);
    ExpectDrawnAnew(before, settled, screen, from, to, "after the resize");
    return settled;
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

  static constexpr Rect kWhole{0, 0, kScreenWidth, kScreenHeight};
  // Smaller, yet large enough for every screen to show all of its texts.
  static constexpr Rect kSmaller{0, 0, 1100, 790};
  Session session_;
};

TEST_F(Resized, TheScreenUpIsDrawnAnewAndTheNextIsLaidOutForTheNewSize) {
  const Shot intro = PlayTo(session_, Screen::kIntro);

  // Smaller on the intro: the intro drawn anew, centred in the new size.
  const Shot smallIntro = ResizedFrom(intro, Screen::kIntro, kWhole, kSmaller);

  // The table that follows fits the smaller window, and its pictures count.
  session_.Key(XK_Return);
  const Shot table = SettleIn(smallIntro, kSmaller.w, kSmaller.h);
  ExpectTableCentredIn(table, kSmaller.w, kSmaller.h);
  for (int i = 0; i < 3; ++i) ClickPicture(session_, i, kSmaller.w, kSmaller.h);
  const Shot reveal = SettleIn(table, kSmaller.w, kSmaller.h);
  ASSERT_TRUE(OnlyGreys(reveal, reveal.area)) << "no reveal";

  // Larger again on the reveal: the reveal drawn anew for the whole screen,
  // and so is the next table.
  const Shot bigReveal = ResizedFrom(reveal, Screen::kReveal, kSmaller, kWhole);
  session_.Key(XK_Return);
  ExpectTableCentredIn(session_.Settle(bigReveal), kScreenWidth, kScreenHeight);

  session_.Key(XK_Escape);
  EXPECT_EQ(session_.Prog().WaitExit(1000ms), 0);
  EXPECT_EQ(session_.Prog().Stderr(), "");
}

// An expose that reaches the program together with the size change and
// ahead of it: the screen is still drawn anew for the new size.
TEST_F(Resized, AnExposeAheadOfTheSizeChangeDoesNotKeepTheOldScreen) {
  const Shot table = PlayTo(session_, Screen::kTable);
  QueueExpose();
  ResizedFrom(table, Screen::kTable, kWhole, kSmaller);
  session_.Key(XK_Escape);
  EXPECT_EQ(session_.Prog().WaitExit(1000ms), 0);
  EXPECT_EQ(session_.Prog().Stderr(), "");
}

// Resized under the table after a click: the same cells in the same colours,
// the pictures at their new places, and the mark made before still counts.
TEST_F(Resized, TheTableIsDrawnAnewAndItsMarksStay) {
  Shot table = PlayTo(session_, Screen::kTable);
  ClickPicture(session_, 0, kScreenWidth, kScreenHeight);
  table = session_.Settle(table);
  table = ResizedFrom(table, Screen::kTable, kWhole, kSmaller);
  ClickPicture(session_, 1, kSmaller.w, kSmaller.h);
  ClickPicture(session_, 2, kSmaller.w, kSmaller.h);
  EXPECT_TRUE(OnlyGreys(SettleIn(table, kSmaller.w, kSmaller.h), kSmaller))
      << "the mark made before the resize was lost";
  session_.Key(XK_Escape);
  EXPECT_EQ(session_.Prog().WaitExit(1000ms), 0);
  EXPECT_EQ(session_.Prog().Stderr(), "");
}

}  // namespace
}  // namespace e2e

// The X11 rows of the table of desktop scales: the desktop names its DPI in
// the Xft.dpi resource (under wine: the registry's LogPixels, see
// MINDPEEK_E2E_SET_DPI), and the program's window is the whole screen.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "tests/e2e/fit_round.h"
#include "tests/e2e/scale_round.h"
#include "tests/support/played.h"
#include "tests/support/screen_reading.h"
#include "tests/support/session.h"

namespace e2e {
namespace {

// A Session's X server, naming `dpi`, as the desktop of the round.
class X11Desktop final : public ScaledDesktop {
 public:
  X11Desktop(int dpi, int width, int height)
      : session_(ServerOptions{.width = width, .height = height, .dpi = dpi}, nullptr) {}

  Rect Screen() const override { return session_.Screen(); }
  Shot FirstScreen() override {
    Shot first = session_.WaitForFirstPaint();
    EXPECT_EQ(session_.Geometry(session_.ProgramWindow()), Screen())
        << "the window is not the whole screen";
    return first;
  }
  Shot After(const Shot& current) override { return session_.Settle(current); }
  void Key(KeySym key) override { session_.Key(key); }
  void Click(int x, int y) override { session_.Click(x, y); }
  std::optional<int> WaitExit(milliseconds timeout) override {
    return session_.Prog().WaitExit(timeout);
  }
  std::string Stderr() override { return session_.Prog().Stderr(); }

 private:
  Session session_;
};

ScaleCase XftDpi(const char* name, int dpi, int s) {
  return {name, s, [dpi](int scale) {
            return std::make_unique<X11Desktop>(dpi, kScreenWidth * scale, kScreenHeight * scale);
          }};
}

INSTANTIATE_TEST_SUITE_P(X11, DesktopScale,
                         testing::Values(XftDpi("Dpi96", 96, 1), XftDpi("Dpi192", 192, 2)),
                         testing_support::CaseName());

FitCase XftDpiOn(const char* name, int dpi, int width, int height) {
  return {name, forms::DeviceScale::FromDpi(dpi), width, height,
          [=] { return std::make_unique<X11Desktop>(dpi, width, height); }};
}

// Laptops' common settings, a large screen at 200 %, and DPIs that no
// desktop means (held at the largest scale, 8, then lowered to fit).
INSTANTIATE_TEST_SUITE_P(X11, Fit,
                         testing::Values(XftDpiOn("Dpi120On1366x768", 120, 1366, 768),
                                         XftDpiOn("Dpi144On1920x1080", 144, 1920, 1080),
                                         XftDpiOn("Dpi192On1920x1080", 192, 1920, 1080),
                                         XftDpiOn("Dpi192On2560x1600", 192, 2560, 1600),
                                         XftDpiOn("Dpi192On2880x1800", 192, 2880, 1800),
                                         XftDpiOn("Dpi8000On1280x800", 8000, 1280, 800),
                                         XftDpiOn("Dpi9600On1280x800", 9600, 1280, 800),
                                         XftDpiOn("Dpi10000On1280x800", 10000, 1280, 800)),
                         testing_support::CaseName());

// The desktop's scale set anew under the table (Xft.dpi 96 to 192 on
// 1920 x 1080, as a person chooses 200 % in the desktop's settings): the same
// table, drawn at the scale that fits, its pictures enlarged, and the mark
// made before still counts.
TEST(DesktopScaleChange, TheTableIsDrawnAnewAtTheNewScale) {
  if (LaunchCommand().rfind("wine ", 0) == 0) {
    GTEST_SKIP() << "wine reads its DPI once, as it starts";
  }
  constexpr int kWidth = 1920, kHeight = 1080;
  Session session(LaunchCommand(), ServerOptions{.width = kWidth, .height = kHeight});
  const Shot intro = session.WaitForFirstPaint();
  const Shot table = EnterTable(session, intro);
  Glyphs plain;
  const std::optional<Lattice> before = FindLattice(table);
  ASSERT_TRUE(before);
  const TableReading cells = ReadTable(table, *before, plain);
  ClickPicture(session, 0, kWidth, kHeight);
  session.Settle(table);

  const double s = ProgramsScale(forms::DeviceScale::FromDpi(192), kWidth, kHeight).s;
  ASSERT_LT(s, 2) << "the row needs a screen too small for the layout at the desktop's scale";
  Program xrdb("sh -c 'echo Xft.dpi: 192 | xrdb -merge'", session.Server().Name());
  ASSERT_EQ(xrdb.WaitExit(milliseconds(10000)), 0) << xrdb.Stderr();
  const Shot scaled = session.Settle(session.WaitForScreen(
      [&](const Shot& shot) { return PictureOnScreen(shot, 2, s).has_value(); },
      "the table at the new scale"));
  const std::optional<Lattice> after = FindLattice(scaled);
  ASSERT_TRUE(after) << "no lattice at the new scale";
  Glyphs glyphs(s);
  const TableReading again = ReadTable(scaled, *after, glyphs);
  for (int column = 0; column < 10; ++column) {
    for (int row = 0; row < 10; ++row) {
      const CellReading& was =
          cells[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)];
      const CellReading& is =
          again[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)];
      EXPECT_EQ(is.number, was.number) << "cell " << column << ", " << row;
      EXPECT_EQ(is.symbol, was.symbol) << "cell " << column << ", " << row;
    }
  }
  for (const int index : {1, 2}) {
    const std::optional<Rect> picture = PictureOnScreen(scaled, index, s);
    ASSERT_TRUE(picture) << "picture " << index;
    session.Click(picture->x + picture->w / 2, picture->y + picture->h / 2);
  }
  EXPECT_TRUE(OnlyGreys(session.Settle(scaled), scaled.area))
      << "the mark made before the new scale was lost";
  session.Key(XK_Escape);
  EXPECT_EQ(session.Prog().WaitExit(milliseconds(2000)), 0);
  EXPECT_EQ(session.Prog().Stderr(), "");
}

}  // namespace
}  // namespace e2e

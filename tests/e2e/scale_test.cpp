// The X11 rows of the table of desktop scales: the desktop names its DPI in
// the Xft.dpi resource (under wine: the registry's LogPixels, see
// MINDPEEK_E2E_SET_DPI), and the program's window is the whole screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/e2e/scale_round.h"
#include "tests/support/session.h"

namespace e2e {
namespace {

// A Session's X server, naming `dpi`, as the desktop of the round.
class X11Desktop final : public ScaledDesktop {
 public:
  X11Desktop(int dpi, int s)
      : session_(ServerOptions{.width = kScreenWidth * s, .height = kScreenHeight * s, .dpi = dpi},
                 nullptr) {}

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
  return {name, s, [dpi](int scale) { return std::make_unique<X11Desktop>(dpi, scale); }};
}

INSTANTIATE_TEST_SUITE_P(X11, DesktopScale,
                         testing::Values(XftDpi("Dpi96", 96, 1), XftDpi("Dpi192", 192, 2)),
                         testing_support::CaseName());

}  // namespace
}  // namespace e2e

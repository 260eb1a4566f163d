// The X11 rows of the table of desktop scales: the desktop names its DPI in
// the Xft.dpi resource (under wine: the registry's LogPixels, see
// MINDPEEK_E2E_SET_DPI), and the program's window is the whole screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/e2e/fit_round.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/scale_round.h"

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
                         ScaleCaseName);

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
                         FitCaseName);

}  // namespace
}  // namespace e2e

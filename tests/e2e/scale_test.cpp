// The trick on X11 desktops at scale 1 and 2: the desktop names its DPI in
// the Xft.dpi resource (under wine: the registry's LogPixels, see
// MINDPEEK_E2E_SET_DPI), and the program's window is the whole screen.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/e2e/harness.h"
#include "tests/e2e/scale_round.h"

namespace e2e {
namespace {

struct Scale {
  const char* name;
  int dpi;  // what the desktop names
  int s;    // device pixels to a logical one
};

void PrintTo(const Scale& scale, std::ostream* out) {
  *out << scale.name;
}

// A Session's X server as the desktop of the round.
class X11Desktop final : public ScaledDesktop {
 public:
  explicit X11Desktop(const ServerOptions& server) : session_(server, nullptr) {}

  // Where the program's window was when it first showed.
  const Rect& Window() const { return window_; }
  Rect Screen() const override { return session_.Screen(); }
  Shot FirstScreen() override {
    Shot first = session_.WaitForFirstPaint();
    window_ = session_.Geometry(session_.ProgramWindow());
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
  Rect window_;
};

class DesktopScale : public testing::TestWithParam<Scale> {};

TEST_P(DesktopScale, ARoundPlaysAtTheDesktopsScale) {
  const int s = GetParam().s;
  X11Desktop desktop(ServerOptions{kScreenWidth * s, kScreenHeight * s, {}, GetParam().dpi});
  PlayRoundAtScale(desktop, s);
  EXPECT_EQ(desktop.Window(), desktop.Screen());
}

INSTANTIATE_TEST_SUITE_P(Scale, DesktopScale,
                         testing::Values(Scale{"Dpi96", 96, 1}, Scale{"Dpi192", 192, 2}),
                         [](const testing::TestParamInfo<Scale>& scale) {
                           return std::string(scale.param.name);
                         });

}  // namespace
}  // namespace e2e

// The Wayland rows of the table of desktop scales (tests/e2e/scale_round.h):
// compositors whose output has the row's scale, the program a native Wayland
// client of theirs, its screen read from the X server the compositor's output
// is a window of.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "forms/rounding.h"
#include "screens/intro_screen.h"
#include "tests/e2e/fit_round.h"
#include "tests/e2e/scale_round.h"
#include "tests/support/played.h"
#include "tests/support/printing.h"
#include "tests/support/real_desktops.h"
#include "tests/support/screen_reading.h"
#include "tests/support/session.h"

namespace e2e {
namespace {

// Rows of the tables print by their names.
using testing_support::PrintTo;

// Where the pointer waits while the screen is read, in the bottom right-hand
// corner of a screen of width x height at scale s, where no screen of the
// program's draws: room for the whole pointer as a compositor draws it at
// that scale, its outline reaching a little above and left of its tip.
Rect PointerCorner(int width, int height, int s) {
  return Rect{width - 48 * s, height - 48 * s, 48 * s, 48 * s};
}

void Park(XServer& server, const Rect& corner, int s) {
  server.MovePointer(corner.x + 8 * s, corner.y + 8 * s);
}

class CompositorAtScale final : public ScaledDesktop {
 public:
  // An output of width x height device pixels at the compositor's scale s.
  CompositorAtScale(Kind kind, bool drawsPointer, int width, int height, int s)
      : drawsPointer_(drawsPointer),
        scale_(s),
        corner_(PointerCorner(width, height, s)),
        session_(ServerOptions{.width = width, .height = height}, [&](XServer& server) {
          auto desktop = std::make_unique<RealDesktop>(
              server, kind, Route::kWayland, 1, MINDPEEK_DESKTOP_PROGRAM, Output{width, height, s});
          Park(server, corner_, s);
          return desktop;
        }) {}

  Rect Screen() const override { return session_.Screen(); }

  // The intro: the credit and four lines of ink, whole.
  Shot FirstScreen() override {
    return AwaitScreen([](const Shot& shot) { return InkRows(shot, shot.area).size() == 5; },
                       "the intro");
  }

  // A compositor shows a frame of the program's in one piece: the first
  // screen that differs from `current` is the answer to the input since.
  Shot After(const Shot& current) override {
    return AwaitScreen([&](const Shot& shot) { return Compare(shot, current).pixels > 0; },
                       "the next screen");
  }

  void Key(KeySym key) override { session_.Key(key); }

  // As a person clicks: the pointer there first, and where the compositor
  // draws the pointer itself, the click once it shows the pointer there (it
  // may take a motion and a click that come together in the wrong order).
  // Then the pointer waits in its corner again.
  void Click(int x, int y) override {
    if (drawsPointer_) {
      const Rect tip{x, y, 8, 8};
      const Shot before = session_.Grab(tip);
      session_.Server().MovePointer(x, y);
      e2e::Await([&] { return Compare(before, session_.Grab(tip)).pixels > 0; },
                 "the pointer drawn there", {&session_.Prog()}, milliseconds(5000));
    }
    session_.Click(x, y);
    Park(session_.Server(), corner_, scale_);
    // Until it is drawn there, the compositor's frames may still show it over
    // the picture, and pass for the program's next screen.
    if (drawsPointer_) {
      e2e::Await([&] { return NonBlackBounds(session_.Grab(corner_), corner_).w > 0; },
                 "the pointer drawn in its corner", {&session_.Prog()}, milliseconds(5000));
    }
  }

  std::optional<int> WaitExit(milliseconds timeout) override {
    return session_.Prog().WaitExit(timeout);
  }
  std::string Stderr() override { return session_.Prog().Stderr(); }

 private:
  // The screen, the pointer's corner painted black: no screen of the
  // program's draws there.
  Shot Look() const {
    Shot shot = session_.Grab();
    for (int y = corner_.y; y < corner_.Bottom(); ++y) {
      for (int x = corner_.x; x < corner_.Right(); ++x) {
        shot.pixels[static_cast<std::size_t>(y * shot.area.w + x)] = kBlack;
      }
    }
    return shot;
  }

  // The first screen that `ready` accepts and that the next grab shows
  // unchanged (the compositor's output reaches the X server in pieces).
  template <typename Ready>
  Shot AwaitScreen(Ready ready, const std::string& what) {
    std::optional<Shot> last;
    Shot shot;
    const bool shown = PollUntil(
        [&] {
          shot = Look();
          if (last && ready(shot) && Compare(*last, shot).pixels == 0) return true;
          if (!session_.Prog().Running()) {
            Fail("the program ended while waiting for " + what +
                 "; its stderr: " + session_.Prog().Stderr());
          }
          last = shot;
          return false;
        },
        milliseconds(10000), milliseconds(5));
    if (shown) return shot;
    KeepForAPerson(shot,
                   testing::UnitTest::GetInstance()->current_test_info()->name() + ("-" + what));
    Fail("timed out waiting for " + what);
  }

  bool drawsPointer_;
  int scale_;
  Rect corner_;
  Session session_;
};

ScaleCase OnCompositor(const char* name, Kind kind, bool drawsPointer, int s) {
  return {name, s, [kind, drawsPointer](int scale) {
            return std::make_unique<CompositorAtScale>(kind, drawsPointer, kScreenWidth * scale,
                                                       kScreenHeight * scale, scale);
          }};
}

INSTANTIATE_TEST_SUITE_P(Wayland, DesktopScale,
                         testing::Values(OnCompositor("SwayScale1", Kind::kSway, false, 1),
                                         OnCompositor("SwayScale2", Kind::kSway, false, 2),
                                         OnCompositor("WestonScale2", Kind::kWeston, true, 2),
                                         OnCompositor("MutterScale2", Kind::kMutterWayland, true,
                                                      2)),
                         testing_support::CaseName());

// ---------------------------------------------------------------------------
// A scale that is no whole number (KWin offers wp_fractional_scale_v1): the
// window is the whole output in device pixels, its texts are rasterised at
// their device size, where the output's logical size puts them, and a round
// plays with clicks taken back to logical pixels.

struct FractionalCase {
  const char* name;
  double s;
  int width;  // the output in device pixels
  int height;
};

class FractionalScale : public testing::TestWithParam<FractionalCase> {};

// The intro laid out for the output's logical size and drawn at s: each
// line's ink where the program's rounding puts it, as wide as the text
// rendered at s times its size.
std::string IntroAtScale(const Shot& shot, double s, Glyphs& glyphs) {
  const double width = shot.area.w / s, height = shot.area.h / s;
  const auto device = [&](double logical) { return static_cast<int>(std::lround(logical * s)); };
  std::vector<Rect> lines;
  for (const auto& [top, bottom] : InkRows(shot, shot.area)) {
    const Rect band{0, top, shot.area.w, bottom - top};
    lines.push_back(lines.empty() ? NonBlackBounds(shot, band) : InkMask(shot, band).Bounds());
  }
  if (lines.size() != 1 + screens::kIntroLines.size()) {
    return std::to_string(lines.size()) + " runs of rows with ink, not the credit and four lines";
  }
  const double h = glyphs.Render(std::string(screens::kIntroLines[0]), kLinePoints).height / s;
  for (std::size_t k = 0; k < screens::kIntroLines.size(); ++k) {
    const Glyphs::Text& text = glyphs.Render(std::string(screens::kIntroLines[k]), kLinePoints);
    const int left = device(forms::HalfRounded(width - text.width / s)) + text.ink.area.x;
    const int top = device(forms::HalfRounded(height - 4 * h + 2 * static_cast<double>(k) * h)) +
                    text.ink.area.y;
    const Rect& ink = lines[k + 1];
    if (ink.x != left || ink.y != top || ink.w != text.ink.area.w || ink.h != text.ink.area.h) {
      return "intro line " + std::to_string(k + 1) + ": ink at (" + std::to_string(ink.x) + ", " +
             std::to_string(ink.y) + ") " + std::to_string(ink.w) + " x " + std::to_string(ink.h) +
             ", not at (" + std::to_string(left) + ", " + std::to_string(top) + ") " +
             std::to_string(text.ink.area.w) + " x " + std::to_string(text.ink.area.h);
    }
  }
  return "";
}

TEST_P(FractionalScale, DrawsAtTheDeviceSizeAndPlaysARound) {
  const FractionalCase& c = GetParam();
  Session session(ServerOptions{.width = c.width, .height = c.height}, [&](XServer& server) {
    auto desktop =
        std::make_unique<RealDesktop>(server, Kind::kKwin, Route::kWaylandOnly, 1,
                                      MINDPEEK_DESKTOP_PROGRAM, Output{c.width, c.height, 1, c.s});
    server.MovePointer(c.width - 1, c.height - 1);
    return desktop;
  });
  // The pointer waits in the bottom right-hand corner (nested KWin leaves it
  // to the X server, which draws none into the screen).
  const Rect corner{c.width - 64, c.height - 64, 64, 64};
  const auto look = [&] {
    Shot shot = session.Grab();
    for (int y = corner.y; y < corner.Bottom(); ++y) {
      for (int x = corner.x; x < corner.Right(); ++x) {
        shot.pixels[static_cast<std::size_t>(y * shot.area.w + x)] = kBlack;
      }
    }
    return shot;
  };
  const auto await = [&](const std::function<std::string(const Shot&)>& problem,
                         const std::string& what) {
    std::string wrong;
    Shot shot = look();
    e2e::Await(
        [&] {
          shot = look();
          wrong = problem(shot);
          return wrong.empty();
        },
        what, {&session.Prog()}, milliseconds(10000));
    return shot;
  };
  Glyphs glyphs(c.s);
  std::string last;
  try {
    await(
        [&](const Shot& shot) {
          last = IntroAtScale(shot, c.s, glyphs);
          return last;
        },
        "the intro");
  } catch (const std::runtime_error&) {
    KeepForAPerson(look(), std::string(c.name) + "-intro");
    FAIL() << "no intro at scale " << c.s << ": " << last;
  }

  session.Key(XK_Return);
  const Shot table =
      await([](const Shot& shot) { return FindLattice(shot) ? "" : "no lattice"; }, "the table");
  const int logicalWidth = static_cast<int>(std::lround(c.width / c.s));
  const int logicalHeight = static_cast<int>(std::lround(c.height / c.s));
  for (int i = 0; i < 3; ++i) {
    const Rect place = TeleporterPlace(i, logicalWidth, logicalHeight);
    const int x = static_cast<int>(std::lround((place.x + place.w / 2.0) * c.s));
    const int y = static_cast<int>(std::lround((place.y + place.h / 2.0) * c.s));
    session.Click(x, y);
  }
  session.Server().MovePointer(c.width - 1, c.height - 1);
  await([](const Shot& shot) { return OnlyGreys(shot, shot.area) ? "" : "colours on the screen"; },
        "the reveal after three clicks");
  (void)table;

  session.Key(XK_Escape);
  EXPECT_EQ(session.Prog().WaitExit(milliseconds(2000)), 0);
  EXPECT_EQ(session.Prog().Stderr(), "");
}

// 1280 x 800 logical pixels, on which the trick fits whole at 1.5 (on 1920 x
// 1080 it would not, and the program lowers its scale).
INSTANTIATE_TEST_SUITE_P(Wayland, FractionalScale,
                         testing::Values(FractionalCase{"KwinScale150", 1.5, 1920, 1200}),
                         testing_support::CaseName());

// A laptop's 1920 x 1080 at scale 2: 960 x 540 logical pixels would cut the
// table, so the program lowers its scale.
INSTANTIATE_TEST_SUITE_P(
    Wayland, Fit,
    testing::Values(FitCase{
        "SwayScale2On1920x1080", forms::DeviceScale(2), 1920, 1080,
        [] { return std::make_unique<CompositorAtScale>(Kind::kSway, false, 1920, 1080, 2); }}),
    testing_support::CaseName());

}  // namespace
}  // namespace e2e

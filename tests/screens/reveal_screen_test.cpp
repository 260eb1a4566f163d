// The teleporters' click rule and the reveal's layout on the recording back end.
#include "screens/reveal_screen.h"

#include <gtest/gtest.h>

#include "tests/screens/screens_test_support.h"

namespace {

using forms::Op;
using screens::ScreenState;
using testing_support::Described;
using testing_support::OpsOf;

class RevealTest : public testing_support::ScreenWindow {
 protected:
  RevealTest() {
    backend.SetMetrics(72, 58, 96);
    backend.SetMetrics(24, 19, 38);
    for (forms::PictureBox* picture : picSq) picture->SetVisible(true);
    state.screenState = ScreenState::kTable;
    // A char: GCC 12 at -O3 warns falsely of overlapping copies when a
    // one-letter literal is assigned to a string (its bug 105329).
    state.magicSymbol = 'q';
    state.gridGeometry = {46, 410, 170, 13, 32};
    backend.ClearLog();
  }

  screens::TrickState state;
};

TEST_F(RevealTest, TheClickThatCompletesTheMarksReveals) {
  struct Case {
    std::vector<int> clicks;
    int revealsOn;  // 1-based; 0 for never
  };
  const Case cases[] = {
      {{2, 2, 0, 1}, 4}, {{0, 1, 2}, 3},    {{1, 0, 2}, 3},           {{0}, 0},
      {{0, 0, 0, 0}, 0}, {{1, 2, 1, 2}, 0}, {{3, -1, 7, 0, 1, 2}, 6},
  };
  for (const Case& c : cases) {
    state.clicked = {};
    state.screenState = ScreenState::kTable;
    backend.ClearLog();
    int revealedOn = 0;
    for (size_t i = 0; i < c.clicks.size(); ++i) {
      screens::TeleporterClick(static_cast<std::int16_t>(c.clicks[i]), state, form, picSq);
      const bool drew = !backend.Ops().empty();
      if (drew && revealedOn == 0) revealedOn = static_cast<int>(i) + 1;
      if (revealedOn == 0) {
        EXPECT_EQ(state.screenState, ScreenState::kTable) << "click " << i + 1;
      }
    }
    EXPECT_EQ(revealedOn, c.revealsOn) << "clicks starting " << c.clicks.front();
    if (c.revealsOn) {
      EXPECT_EQ(state.screenState, ScreenState::kReveal);
    }
  }
}

TEST_F(RevealTest, HidesThePicturesClearsAndDrawsTheFrameLetterAndClosingLines) {
  screens::DrawReveal(state, form, picSq);
  const std::vector<std::string> expected = {
      "picture 0 (0,0) hidden",
      "picture 1 (0,0) hidden",
      "picture 2 (0,0) hidden",
      "clear rgb(0,0,0)",
      // The vanished table's outer frame, 10 cells of 46 from (410, 170).
      "rect (409,169) 462x2 rgb(64,64,64)",
      "rect (869,169) 2x462 rgb(64,64,64)",
      "rect (409,629) 462x2 rgb(64,64,64)",
      "rect (409,169) 2x462 rgb(64,64,64)",
      // Centred by the extent of "A" at 72 points.
      "text (611,352) 72pt \"q\" rgb(255,255,255)",
      // 40, 27 and 18 characters of 19 px; the last ends at the bottom edge.
      "text (260,686) 24pt \"Теперь вы верите, что ваши мысли читают?\" rgb(255,255,255)",
      "text (383,724) 24pt \"Enter чтобы убедиться снова\" rgb(255,255,255)",
      "text (469,762) 24pt \"Escape чтобы выйти\" rgb(255,255,255)",
  };
  EXPECT_EQ(Described(backend.Ops()), expected);
  EXPECT_EQ(state.screenState, ScreenState::kReveal);
  EXPECT_EQ(form.ForeColor(), forms::RGB(255, 255, 255));
  EXPECT_EQ(form.FontSize(), 24);
}

TEST_F(RevealTest, ClosingLinesKeepFractionalHeightsAndOverflowBothEdges) {
  backend.SetMetrics(24, 40, 37.5);
  screens::DrawReveal(state, form, picSq);
  const std::vector<Op> texts = OpsOf(backend, Op::Kind::kText);
  ASSERT_EQ(texts.size(), 4u);
  // 800 - 3 x 37.5 = 687.5, handed over unrounded and drawn at the pixel.
  EXPECT_EQ(texts[1].y, 688);
  EXPECT_EQ(texts[2].y, 725);
  EXPECT_EQ(texts[3].y, 763);
  // 40 characters of 40 px are wider than the window: cut off at both edges.
  EXPECT_EQ(texts[1].x, -160);
  EXPECT_DOUBLE_EQ(form.CurrentY(), 800);
}

}  // namespace

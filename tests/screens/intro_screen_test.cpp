// The intro's layout on the recording back end.
#include "screens/intro_screen.h"

#include <gtest/gtest.h>

#include "tests/screens/screens_test_support.h"

namespace {

using forms::Op;
using testing_support::OpsOf;

// Each x is half of what the window leaves beside that line, while the four lines are centred
// vertically as one block. In the first row (1023 - 500) / 2 = 261.5 gives 261, and (768 - 4 x 24)
// / 2 = 336 is the first y.
TEST(DrawIntro, CentresEachLineAndTheBlock) {
  struct Case {
    const char* what;
    double width, height, lineHeight;
    std::array<int, 4> xs, ys;
  };
  // The four lines are given widths 500, 480, 470 and 560.
  // One case a row: clang-format would spread the longer rows over six lines.
  // clang-format off
  const Case cases[] = {
      {"lines h apart when the block fits", 1023, 768, 24, {261, 271, 276, 231}, {336, 360, 384, 408}},
      {"odd remainders drop the half pixel", 1024, 497, 24, {262, 272, 277, 232}, {200, 224, 248, 272}},
      {"a window lower than the block",     1023, 299, 100, {261, 271, 276, 231}, {-50, 49, 149, 249}},
      {"a window narrower than a line",      485, 768, 24, {-7, 2, 7, -37},       {336, 360, 384, 408}},
  };
  // clang-format on
  for (const Case& c : cases) {
    forms::RecordingBackend backend(c.width, c.height);
    backend.SetMetrics(24, 16, c.lineHeight);
    const double widths[] = {500, 480, 470, 560};
    for (int k = 0; k < 4; ++k) {
      // These widths replace the 16 px a character set above, by which the first line's 29
      // characters would measure 464 px instead of 500.
      backend.SetTextWidth(24, std::string(screens::kIntroLines[static_cast<size_t>(k)]),
                           widths[k]);
    }
    forms::Form form(backend);
    screens::DrawIntro(form);

    const std::vector<Op> texts = OpsOf(backend, Op::Kind::kText);
    // The loop below reads up to texts[4], so a wrong count must stop the test here. The credit is
    // drawn first, which puts intro line k at index k + 1.
    ASSERT_EQ(texts.size(), 5u) << c.what;
    EXPECT_EQ(backend.Ops().size(), 5u) << c.what << ": only texts are drawn";
    for (int k = 0; k < 4; ++k) {
      const Op& line = texts[static_cast<size_t>(k + 1)];
      EXPECT_EQ(line.text, screens::kIntroLines[static_cast<size_t>(k)]) << c.what;
      EXPECT_EQ(line.x, c.xs[static_cast<size_t>(k)]) << c.what << ", line " << k + 1;
      EXPECT_EQ(line.y, c.ys[static_cast<size_t>(k)]) << c.what << ", line " << k + 1;
      EXPECT_EQ(line.points, 24) << c.what;
      EXPECT_EQ(line.color, forms::RGB(255, 255, 255)) << c.what;
    }
  }
}

TEST(DrawIntro, PrintsTheCreditDimInTheCornerAndLeavesWhiteAt24Points) {
  forms::RecordingBackend backend(1280, 800);
  forms::Form form(backend);
  screens::DrawIntro(form);
  const Op& credit = backend.Ops().front();
  EXPECT_EQ(forms::Describe(credit),
            "text (0,0) 8.25pt \"" + std::string(screens::kCreditLine) + "\" rgb(32,32,32)");
  // The colour left on the form matters beyond this screen, because the table screen writes its
  // instructions in whatever colour it finds there.
  EXPECT_EQ(form.ForeColor(), forms::RGB(255, 255, 255));
  EXPECT_EQ(form.FontSize(), 24);
}

TEST(IntroTexts, AreTheTrickOwnWords) {
  EXPECT_EQ(screens::kIntroLines[0], "Intel встраивают в компьютеры");
  EXPECT_EQ(screens::kIntroLines[1], "нейроинтерфейс. Не верите?");
  EXPECT_EQ(screens::kIntroLines[2], "Нажмите Enter и убедитесь");
  // Three full stops, not an ellipsis; 35 characters, the widest line.
  EXPECT_EQ(screens::kIntroLines[3], "Нажмите Escape и живите спокойно...");
  // Characters are counted, not bytes: the 22 Cyrillic letters take two bytes each in UTF-8, so
  // the string is 57 bytes long. An ellipsis character would make the count 33.
  EXPECT_EQ(forms::CodePoints(screens::kIntroLines[3]), 35);
}

}  // namespace

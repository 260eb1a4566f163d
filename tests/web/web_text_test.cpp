// The page's text layout: a text is as wide as its characters' count of
// advances, whatever bytes UTF-8 spends on them, and its baseline lies on a
// whole device pixel below the top of its line.
#include "forms/web/web_text.h"

#include <gtest/gtest.h>

#include <string_view>

#include "screens/intro_screen.h"

namespace {

using forms::web::FaceMetrics;

struct Case {
  std::string_view text;
  int characters;
};

TEST(WebText, EveryCharacterTakesOneAdvance) {
  const FaceMetrics face{0.6, 0.9, 0.25};
  const Case cases[] = {
      {"", 0},
      {"A", 1},
      {"00", 2},
      {"Ж", 1},                                     // two bytes
      {"Нажмите Escape и живите спокойно...", 35},  // Cyrillic and Latin
      {"\xe2\x80\xa6", 1},                          // three bytes: an ellipsis
  };
  for (const Case& c : cases) {
    EXPECT_EQ(forms::web::CharacterCount(c.text), c.characters) << c.text;
    const forms::TextExtent extent = forms::web::Measure(face, c.text, 20);
    EXPECT_DOUBLE_EQ(extent.width, c.characters * 0.6 * 20) << c.text;
    EXPECT_DOUBLE_EQ(extent.height, (0.9 + 0.25) * 20) << c.text;
  }
}

TEST(WebText, TheBaselineLiesOnAWholePixel) {
  const FaceMetrics face{0.6, 0.92822265625, 0.23583984375};
  const struct {
    double px;
    int offset;
  } cases[] = {{11, 10}, {18.666666, 17}, {32, 30}, {64, 59}, {96, 89}};
  for (const auto& c : cases) EXPECT_EQ(forms::web::BaselineOffset(face, c.px), c.offset) << c.px;
}

// The built-in metrics are the page's face's: DejaVu Sans Mono's advance and
// line, so that the intro's lines come out as wide as the face draws them.
TEST(WebText, TheBuiltInFaceIsDejaVuSansMono) {
  const FaceMetrics face = forms::web::BuiltInFace();
  EXPECT_DOUBLE_EQ(face.advance, 1233.0 / 2048);
  EXPECT_DOUBLE_EQ(face.ascent + face.descent, (1901.0 + 483) / 2048);
  EXPECT_NEAR(forms::web::Measure(face, screens::kIntroLines[3], 32).width, 35 * 19.265625, 1e-9);
}

}  // namespace

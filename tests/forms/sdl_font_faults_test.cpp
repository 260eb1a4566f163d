// A face that fails after it was chosen: the canvas never turns a text it
// cannot measure or draw into nothing, it ends the program with one line.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/fonts/font_lookup.h"
#include "forms/sdl/sdl_canvas.h"
#include "tests/support/damaged_font.h"
#include "tests/support/printing.h"

namespace {

// Rows of the tables print by their names.
using testing_support::PrintTo;

using forms::sdl::SdlCanvas;

// DejaVu Sans Mono with garbage outlines, handed to the canvas as if the
// font lookup had taken it.
forms::fonts::FontFile Damaged() {
  const std::string bytes = testing_support::DejaVuWithOutlines('\xFF');
  forms::fonts::FontFile face;
  face.path = testing_support::kDejaVuSansMono;
  face.family = "DejaVu Sans Mono";
  face.bytes = std::make_shared<const std::vector<unsigned char>>(bytes.begin(), bytes.end());
  return face;
}

struct LateFault {
  const char* name;
  std::function<void(SdlCanvas&)> use;
  const char* line;  // the start of the one line, up to SDL2_ttf's reason
};

class SdlFontFaults : public testing::TestWithParam<LateFault> {};

TEST_P(SdlFontFaults, EndTheProgramWithOneLine) {
  const LateFault& c = GetParam();
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_EXIT(
      {
        SdlCanvas canvas(64, 32, Damaged());
        c.use(canvas);
      },
      testing::ExitedWithCode(1), std::string("^") + c.line + "[^\n]+\n$");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SdlFontFaults,
    testing::Values(LateFault{"Measure", [](SdlCanvas& canvas) { canvas.MeasureText("Az", 14); },
                              "mindpeek: cannot measure a text: SDL2_ttf cannot measure \"Az\": "},
                    LateFault{"Draw",
                              [](SdlCanvas& canvas) {
                                canvas.DrawText(0, 0, "Az", 14, forms::Color{255, 255, 255});
                              },
                              "mindpeek: cannot draw a text: SDL2_ttf cannot draw \"Az\": "}),
    testing_support::CaseName());

}  // namespace

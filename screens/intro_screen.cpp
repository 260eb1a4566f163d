// The intro's layout: the block of four lines centred as a whole, each line
// centred on its own width.
#include "screens/intro_screen.h"

#include "forms/rounding.h"

namespace screens {

// The window height plus the heights above the line, minus the line's own
// height and those below it, summed from left to right.
double IntroDoubleTop(const std::array<double, 4>& heights, double windowHeight, int k) {
  const auto height = [&](int line) { return heights[static_cast<size_t>(line - 1)]; };
  double y = k == 1 ? windowHeight : height(1) + windowHeight;
  for (int line = 2; line < k; ++line) y += height(line);
  for (int line = k; line <= 4; ++line) y -= height(line);
  return y;
}

namespace {

double DoubleTop(forms::Form& form, int k) {
  std::array<double, 4> heights;
  for (size_t line = 0; line < heights.size(); ++line) {
    heights[line] = form.TextHeight(kIntroLines[line]);
  }
  return IntroDoubleTop(heights, form.ScaleHeight(), k);
}

}  // namespace

void DrawIntro(forms::Form& form) {
  form.SetForeColor(kDimGrey);
  form.Print(kCreditLine);
  form.SetFontSize(kIntroFontSize);
  form.SetForeColor(kWhite);
  for (int k = 1; k <= 4; ++k) {
    const std::string_view line = kIntroLines[static_cast<size_t>(k - 1)];
    form.SetCurrentX(forms::HalfRounded(form.ScaleWidth() - form.TextWidth(line)));
    form.SetCurrentY(forms::HalfRounded(DoubleTop(form, k)));
    form.Print(line);
  }
}

}  // namespace screens

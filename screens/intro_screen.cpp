// The intro's layout: the block of four lines centred as a whole, each line
// centred on its own width.
#include "screens/intro_screen.h"

#include "forms/rounding.h"

namespace screens {
namespace {

// Twice the top of line k (1-based) in a vertically centred block: the window
// height plus the heights above the line, minus the line's own height and
// those below it, summed from left to right.
double DoubleTop(forms::Form& form, int k) {
  auto height = [&](int line) {
    return form.TextHeight(kIntroLines[static_cast<size_t>(line - 1)]);
  };
  double y = k == 1 ? form.ScaleHeight() : height(1) + form.ScaleHeight();
  for (int line = 2; line < k; ++line) y += height(line);
  for (int line = k; line <= 4; ++line) y -= height(line);
  return y;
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

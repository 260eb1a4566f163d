// The click rule and the reveal screen.
#include "screens/reveal_screen.h"

#include <algorithm>

#include "forms/rounding.h"

namespace screens {

using forms::HalfRounded;

void TeleporterClick(std::int16_t index, TrickState& state, forms::Form& form,
                     const PictureArray& picSq) {
  if (index < 0 || index >= static_cast<std::int16_t>(state.clicked.size())) return;
  state.clicked[static_cast<size_t>(index)] = true;
  if (!std::all_of(state.clicked.begin(), state.clicked.end(), [](bool c) { return c; })) return;
  DrawReveal(state, form, picSq);
}

void DrawReveal(TrickState& state, forms::Form& form, const PictureArray& picSq) {
  for (forms::PictureBox* picture : picSq) picture->SetVisible(false);
  form.Cls();
  state.screenState = ScreenState::kReveal;

  form.SetFontSize(kSymbolFontSize);
  form.SetForeColor(kGridGrey);
  const GridGeometry& g = state.gridGeometry;
  form.Line(g.gridLeft, g.gridTop, g.gridLeft + table::kSide * g.cellSize,
            g.gridTop + table::kSide * g.cellSize, forms::LineOption::kBox);

  // Centred by the extent of "A": in a fixed-pitch face every letter has its
  // width, so the letter stands in the middle of the frame whatever it is.
  form.SetForeColor(kWhite);
  form.SetCurrentX(HalfRounded(form.ScaleWidth() - form.TextWidth("A")));
  form.SetCurrentY(HalfRounded(form.ScaleHeight() - form.TextHeight("A")));
  form.Print(state.magicSymbol);

  form.SetFontSize(kClosingFontSize);
  for (int k = 0; k < static_cast<int>(kClosingLines.size()); ++k) {
    const std::string_view line = kClosingLines[static_cast<size_t>(k)];
    const double h = form.TextHeight(kClosingLines[0]);
    form.SetCurrentX(HalfRounded(form.ScaleWidth() - form.TextWidth(line)));
    form.SetCurrentY(form.ScaleHeight() - (3 - k) * h);
    form.Print(line);
  }
}

}  // namespace screens

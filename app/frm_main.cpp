// The window's handlers. Each runs to its end before the next event is
// delivered, so every row of the key table is one uninterrupted step.
#include "app/frm_main.h"

#include "screens/colours.h"
#include "screens/intro_screen.h"
#include "screens/reveal_screen.h"
#include "screens/table_screen.h"
#include "table/symbol_table.h"

namespace app {

using screens::ScreenState;

// The form and the generator are held by reference, so both must outlive this object. Pen width,
// colour and font size are set once here, before any screen is drawn.
FrmMain::FrmMain(forms::Form& form, forms::Random& random,
                 const std::array<forms::Image, screens::kTeleporters>& pictures)
    : form_(form), random_(random) {
  form_.SetDrawWidth(2);
  form_.SetForeColor(screens::kWhite);
  form_.SetFontSize(forms::Form::kDesignFontSize);
  for (int i = 0; i < screens::kTeleporters; ++i) {
    picSq_[static_cast<size_t>(i)] = &form_.AddPicture(pictures[static_cast<size_t>(i)]);
  }
}

// Seeds the generator before anything draws from it. No table exists yet: the first Return builds
// it through KeyDown.
void FrmMain::Load() {
  random_.Randomize();
  form_.Show();
  state_.screenState = ScreenState::kIntro;
  screens::DrawIntro(form_);
}

// BuildTable must run before DrawTable, which reads the symbols it fills in. The screen state and
// the clicks are left to the caller.
void FrmMain::NewTable() {
  form_.Cls();
  table::BuildTable(state_.symbolTable, state_.magicSymbol, random_);
  screens::DrawTable(form_, state_.symbolTable, state_.gridGeometry, picSq_, random_);
}

void FrmMain::KeyDown(std::int16_t keyCode, int /*shift: modifiers do not matter*/) {
  if (keyCode == forms::kKeyEscape) {
    form_.End();
    return;
  }
  if (keyCode != forms::kKeyReturn) return;
  switch (state_.screenState) {
    case ScreenState::kIntro:
      NewTable();
      state_.screenState = ScreenState::kTable;
      break;
    case ScreenState::kTable:
      // Return does nothing here, so the table on show cannot be swapped for another one halfway
      // through a round.
      break;
    case ScreenState::kReveal:
      NewTable();
      state_.screenState = ScreenState::kTable;
      // A repeated round must not start with the teleporters clicked in the last one.
      state_.clicked = {false, false, false};
      break;
  }
}

void FrmMain::PictureClick(std::int16_t index) {
  screens::TeleporterClick(index, state_, form_, picSq_);
}

}  // namespace app

// The window's handlers. Each runs to its end before the next event is
// delivered, so every row of the key table is one uninterrupted step.
#include "app/frm_main.h"

#include <utility>

#include "screens/colours.h"
#include "screens/intro_screen.h"
#include "screens/least_size.h"
#include "screens/reveal_screen.h"
#include "screens/table_screen.h"
#include "table/symbol_table.h"

namespace app {
namespace {

// The generator's values, passed through and kept.
class Keeping final : public forms::Random {
 public:
  Keeping(forms::Random& source, std::vector<float>& kept) : source_(source), kept_(kept) {
    kept_.clear();
  }
  void Randomize() override { source_.Randomize(); }
  float Rnd() override {
    kept_.push_back(source_.Rnd());
    return kept_.back();
  }

 private:
  forms::Random& source_;
  std::vector<float>& kept_;
};

// The kept values once more, in the order they came.
class Again final : public forms::Random {
 public:
  explicit Again(const std::vector<float>& kept) : kept_(kept) {}
  void Randomize() override {}
  float Rnd() override { return next_ < kept_.size() ? kept_[next_++] : 0.0f; }

 private:
  const std::vector<float>& kept_;
  std::size_t next_ = 0;
};

}  // namespace

using screens::ScreenState;

std::array<forms::PictureSource, screens::kTeleporters> TeleporterSources(
    int side, const std::function<forms::Image(int)>& decode) {
  std::array<forms::PictureSource, screens::kTeleporters> sources;
  for (int i = 0; i < screens::kTeleporters; ++i) {
    sources[static_cast<std::size_t>(i)] = {side, side, [decode, i] { return decode(i); }};
  }
  return sources;
}

FrmMain::FrmMain(forms::Form& form, forms::Random& random) : form_(form), random_(random) {
  form_.SetDrawWidth(2);
  form_.SetForeColor(screens::kWhite);
  form_.SetFontSize(forms::Form::kDesignFontSize);
}

FrmMain::FrmMain(forms::Form& form, forms::Random& random,
                 const std::array<forms::Image, screens::kTeleporters>& pictures)
    : FrmMain(form, random) {
  for (std::size_t i = 0; i < pictures.size(); ++i) picSq_[i] = &form_.AddPicture(pictures[i]);
}

FrmMain::FrmMain(forms::Form& form, forms::Random& random,
                 std::array<forms::PictureSource, screens::kTeleporters> pictures)
    : FrmMain(form, random) {
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    picSq_[i] = &form_.AddPicture(std::move(pictures[i]));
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

void FrmMain::NewTable() {
  form_.Cls();
  table::BuildTable(state_.symbolTable, state_.magicSymbol, random_);
  Keeping colours(random_, tableColours_);
  screens::DrawTable(form_, state_.symbolTable, state_.gridGeometry, picSq_, colours);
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

forms::ClientSize FrmMain::LeastClientSize() {
  return screens::LeastSize(form_, picSq_);
}

// Each screen as it is first drawn: on a cleared window, with the font and
// the fore colour that the screen expects to find.
void FrmMain::Resize() {
  switch (state_.screenState) {
    case ScreenState::kIntro:
      form_.Cls();
      form_.SetFontSize(forms::Form::kDesignFontSize);
      screens::DrawIntro(form_);
      break;
    case ScreenState::kTable: {
      form_.Cls();
      form_.SetForeColor(screens::kWhite);
      Again colours(tableColours_);
      screens::DrawTable(form_, state_.symbolTable, state_.gridGeometry, picSq_, colours);
      break;
    }
    case ScreenState::kReveal:
      // DrawReveal clears the window itself; its frame is the outline of
      // the table as it would lie on the new window.
      form_.SetFontSize(screens::kTableFontSize);
      state_.gridGeometry = screens::MeasureGrid(form_);
      screens::DrawReveal(state_, form_, picSq_);
      break;
  }
}

}  // namespace app

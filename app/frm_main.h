// frmMain, the one window of the trick: its design properties, start-up, the
// screen state machine and its two keys.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "forms/form.h"
#include "forms/image.h"
#include "forms/random.h"
#include "screens/teleporters.h"
#include "screens/trick_state.h"

namespace app {

inline constexpr const char* kCaption = "Mindpeek";

// The three teleporter pictures, `side` pixels square, whose pixels `decode`
// makes from the picture's index (0 red, 1 green, 2 blue) when asked.
std::array<forms::PictureSource, screens::kTeleporters> TeleporterSources(
    int side, const std::function<forms::Image(int)>& decode);

class FrmMain final : public forms::FormEvents {
 public:
  // Attaches the three teleporter pictures, hidden, to `form`.
  FrmMain(forms::Form& form, forms::Random& random,
          const std::array<forms::Image, screens::kTeleporters>& pictures);
  // The same, the pictures known by their size until the window needs their
  // pixels (the intro shows none).
  FrmMain(forms::Form& form, forms::Random& random,
          std::array<forms::PictureSource, screens::kTeleporters> pictures);

  void Load() override;
  void KeyDown(std::int16_t keyCode, int shift) override;
  void PictureClick(std::int16_t index) override;
  // Draws the screen that is up anew for the window's new size: the same
  // table with the same colours and marks, the same letter revealed.
  void Resize() override;
  forms::ClientSize LeastClientSize() override;

  const screens::TrickState& State() const { return state_; }
  const screens::PictureArray& PicSq() const { return picSq_; }

 private:
  // The form's design properties, before any picture is added.
  FrmMain(forms::Form& form, forms::Random& random);
  // Clears the window, builds a new table and draws it.
  void NewTable();

  forms::Form& form_;
  forms::Random& random_;
  screens::TrickState state_;
  screens::PictureArray picSq_{};
  // The values that the last table's cell colours were drawn from, to draw
  // them again on a resize without taking new ones.
  std::vector<float> tableColours_;
};

}  // namespace app

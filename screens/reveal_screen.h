// The teleporters' clicks and the reveal: when all three are marked, the table
// vanishes and the magic letter appears, huge, inside the table's old frame.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "forms/form.h"
#include "screens/colours.h"
#include "screens/teleporters.h"
#include "screens/trick_state.h"

namespace screens {

inline constexpr std::array<std::string_view, 3> kClosingLines = {
    "Теперь вы верите, что ваши мысли читают?",
    "Enter чтобы убедиться снова",
    "Escape чтобы выйти",
};
inline constexpr double kSymbolFontSize = 72;
inline constexpr double kClosingFontSize = 24;

// Marks teleporter `index`; the click that completes the three marks reveals.
void TeleporterClick(std::int16_t index, TrickState& state, forms::Form& form,
                     const PictureArray& picSq);

// Hides the pictures and draws the reveal screen; the state becomes Reveal.
// Leaves ForeColor white and the font at 24 points.
void DrawReveal(TrickState& state, forms::Form& form, const PictureArray& picSq);

}  // namespace screens

// The intro: a barely visible credit line and four centred lines that offer
// the test of the "neural interface".
#pragma once

#include <array>
#include <string_view>

#include "forms/form.h"
#include "screens/colours.h"

namespace screens {

inline constexpr std::string_view kCreditLine = "Фокус для одного зрителя, версия 1.0";
inline constexpr std::array<std::string_view, 4> kIntroLines = {
    "Intel встраивают в компьютеры",
    "нейроинтерфейс. Не верите?",
    "Нажмите Enter и убедитесь",
    "Нажмите Escape и живите спокойно...",
};
inline constexpr double kIntroFontSize = 24;

// Twice the top of intro line k (1 to 4) when the four lines, `heights`
// high, stand as one block in the middle of a window `windowHeight` high.
double IntroDoubleTop(const std::array<double, 4>& heights, double windowHeight, int k);

// Draws the whole intro on the freshly shown window; leaves ForeColor white
// and the font at 24 points.
void DrawIntro(forms::Form& form);

}  // namespace screens

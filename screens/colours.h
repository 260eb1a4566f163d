// The colours the screens share: white for what the viewer reads, dim grey
// for the credit line and the table's separators, grid grey for the lattice
// and the reveal's frame.
#pragma once

#include "forms/color.h"

namespace screens {

inline constexpr forms::Color kWhite = forms::RGB(255, 255, 255);
inline constexpr forms::Color kDimGrey = forms::RGB(32, 32, 32);
inline constexpr forms::Color kGridGrey = forms::RGB(64, 64, 64);

}  // namespace screens

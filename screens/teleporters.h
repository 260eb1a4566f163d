// The three teleporters: how many there are, and the picture controls the
// screens show, hide and place, in the order red, green, blue.
#pragma once

#include <array>

#include "forms/form.h"

namespace screens {

inline constexpr int kTeleporters = 3;

using PictureArray = std::array<forms::PictureBox*, kTeleporters>;

}  // namespace screens

// The program's four images: the three teleporter pictures and the window's
// icon, embedded in the program and decoded when the window is created.
#pragma once

#include <array>
#include <cstddef>

#include "forms/image.h"

namespace assets {

inline constexpr int kPictureSide = 126;

// Red, green and blue, in the order of the teleporters. Ends the program with
// one line if an embedded picture cannot be decoded.
std::array<forms::Image, 3> TeleporterPictures();

// The window's icon: 32 x 32 and fully transparent.
forms::Image WindowIcon();

}  // namespace assets

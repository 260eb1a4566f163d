// Pictures from image files held in memory (GIF and every other format the
// system's imaging component reads), decoded by Windows itself.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "forms/image.h"

namespace forms::win32 {

// The first frame of the image in `bytes`, as opaque-or-not ARGB pixels.
// Fills `why` when the bytes are not an image the system can read.
std::optional<Image> DecodePicture(std::span<const unsigned char> bytes, std::string& why);

}  // namespace forms::win32

// The program's four images: the three teleporter pictures and the window's
// icon, embedded in the program and decoded when the window is created.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "assets/artwork.h"  // kPictureSide
#include "forms/image.h"

namespace assets {

// Red, green and blue, in the order of the teleporters. Ends the program with
// one line if an embedded picture cannot be decoded.
std::array<forms::Image, 3> TeleporterPictures();

// The window's icon: 32 x 32 and fully transparent. Ends the program with one
// line if the embedded icon cannot be decoded.
forms::Image WindowIcon();

// The embedded files themselves, for a platform that shows GIF and ICO files
// as they are: picture 0 red, 1 green, 2 blue (GIF87a), and the icon (ICO).
std::span<const unsigned char> TeleporterGif(int index);
std::span<const unsigned char> WindowIconIco();

// The decoders behind TeleporterPictures() and WindowIcon(); a file they
// cannot read ends the program with one line.
forms::Image DecodeGif(std::span<const unsigned char> gif);
forms::Image DecodeIco(std::span<const unsigned char> ico);

}  // namespace assets

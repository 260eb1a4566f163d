// A face's sizes through SDL2_ttf, as the font check and the canvas's text
// open them: from the bytes read once, at quarter points.
#pragma once

#include <SDL_ttf.h>

#include "forms/fonts/font_lookup.h"

namespace forms::fonts {

// `face` at `points`, opened from its bytes, without kerning: layout adds
// advances. Null, with SDL2_ttf's error set, if SDL2_ttf cannot open it.
TTF_Font* OpenFace(const FontFile& face, double points);

}  // namespace forms::fonts

// SDL's surfaces over the canvas's memory: the same pixels, for SDL's blitter,
// which gives the text's and the pictures' blends their measure, and for a
// back end that hands the canvas to SDL. Nothing here needs a display.
#pragma once

#include <SDL.h>

#include "forms/pixels/pixel_rows.h"

namespace forms {

// SDL's name for the canvas's pixels (PixelRows).
inline constexpr Uint32 kCanvasFormat = SDL_PIXELFORMAT_RGB888;

// Row `y` of a surface of 32-bit pixels.
inline Uint32* Row(SDL_Surface* surface, int y) {
  return reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch);
}

// The pixels of a surface of kCanvasFormat, as the canvas takes them.
inline PixelRows RowsOf(SDL_Surface* surface) {
  return PixelRows{static_cast<std::uint32_t*>(surface->pixels), surface->w, surface->h,
                   surface->pitch};
}

// SDL's view of `rows`, copying nothing; not blended when blitted. Dies with
// a clear line if SDL cannot make one.
SDL_Surface* SurfaceOver(const PixelRows& rows);

}  // namespace forms

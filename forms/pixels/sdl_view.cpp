// SDL's surfaces over the canvas's memory.
#include "forms/pixels/sdl_view.h"

#include "forms/fatal.h"

namespace forms {

// The surface borrows the rows' memory: freeing it leaves the pixels in place, and it must not be
// used once that memory is gone. Each call makes a new one, which the caller frees.
SDL_Surface* SurfaceOver(const PixelRows& rows) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      rows.pixels, rows.width, rows.height, 32, static_cast<int>(rows.pitch), kCanvasFormat);
  if (!surface)
    Die("cannot create the drawing surface", "%s failed: %s", "SDL_CreateRGBSurfaceWithFormatFrom",
        SDL_GetError());
  SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_NONE);
  return surface;
}

}  // namespace forms

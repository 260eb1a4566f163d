// The canvas through SDL's renderer, pixel for pixel.
#include "forms/sdl/device_output.h"

#include "forms/fatal.h"

namespace forms::sdl {

DeviceOutput::DeviceOutput(SDL_Window* window) {
  renderer_ = SDL_CreateRenderer(window, -1, 0);
  if (!renderer_)
    Die("cannot draw in the window", "%s failed: %s", "SDL_CreateRenderer", SDL_GetError());
}

DeviceOutput::~DeviceOutput() {
  if (texture_) SDL_DestroyTexture(texture_);
  SDL_DestroyRenderer(renderer_);
}

void DeviceOutput::Show(SdlCanvas& canvas) {
  const int width = canvas.Width(), height = canvas.Height();
  const SDL_Surface* shown = canvas.WithPictures();
  SDL_Rect changed = canvas.TakeChangedSpan();
  if (!texture_ || width != width_ || height != height_) {
    if (texture_) SDL_DestroyTexture(texture_);
    // Filled from the canvas's own pixels each time: a streaming texture
    // would keep a full-screen buffer of its own besides.
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STATIC, width,
                                 height);
    if (!texture_)
      Die("cannot draw in the window", "%s failed: %s", "SDL_CreateTexture", SDL_GetError());
    width_ = width;
    height_ = height;
    changed = SDL_Rect{0, 0, width, height};
    // The renderer learns of a new window size from SDL's event watch, which
    // never sees one: the loop takes every event before SDL queues it. So
    // the whole drawable is made the viewport here, at its size now.
    if (SDL_RenderSetViewport(renderer_, nullptr) != 0) {
      Die("cannot draw in the window", "%s failed: %s", "SDL_RenderSetViewport", SDL_GetError());
    }
  }
  // The texture keeps what it was given: only the part that changed goes up
  // again, and every present shows all of it (an expose included).
  if (changed.w > 0 && changed.h > 0) {
    const auto* from = static_cast<const Uint8*>(shown->pixels) + changed.y * shown->pitch +
                       changed.x * static_cast<int>(sizeof(Uint32));
    if (SDL_UpdateTexture(texture_, &changed, from, shown->pitch) != 0) {
      Die("cannot draw in the window", "%s failed: %s", "SDL_UpdateTexture", SDL_GetError());
    }
  }
  // The texture is the drawable's size: the copy is one to one, never scaled.
  if (SDL_RenderCopy(renderer_, texture_, nullptr, nullptr) != 0) {
    Die("cannot show the window", "%s failed: %s", "SDL_RenderCopy", SDL_GetError());
  }
  SDL_RenderPresent(renderer_);
}

}  // namespace forms::sdl

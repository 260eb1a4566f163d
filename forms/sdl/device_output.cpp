// The canvas through SDL's renderer, pixel for pixel.
#include "forms/sdl/device_output.h"

#include "forms/fatal.h"

namespace forms::sdl {

DeviceOutput::DeviceOutput(SDL_Window* window) {
  renderer_ = SDL_CreateRenderer(window, -1, 0);
  if (!renderer_) Die("cannot draw in the window", SDL_GetError());
}

DeviceOutput::~DeviceOutput() {
  if (texture_) SDL_DestroyTexture(texture_);
  SDL_DestroyRenderer(renderer_);
}

void DeviceOutput::Show(const SdlCanvas& canvas) {
  const int width = canvas.Width(), height = canvas.Height();
  if (!texture_ || width != width_ || height != height_) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 width, height);
    if (!texture_) Die("cannot draw in the window", SDL_GetError());
    width_ = width;
    height_ = height;
  }
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) {
    Die("cannot draw in the window", SDL_GetError());
  }
  SDL_Surface* target =
      SDL_CreateRGBSurfaceWithFormatFrom(pixels, width, height, 32, pitch, SDL_PIXELFORMAT_RGB888);
  if (!target) Die("cannot draw in the window", SDL_GetError());
  canvas.Compose(target);
  SDL_FreeSurface(target);
  SDL_UnlockTexture(texture_);
  // The texture is the drawable's size: the copy is one to one, never scaled.
  if (SDL_RenderCopy(renderer_, texture_, nullptr, nullptr) != 0) {
    Die("cannot show the window", SDL_GetError());
  }
  SDL_RenderPresent(renderer_);
}

}  // namespace forms::sdl

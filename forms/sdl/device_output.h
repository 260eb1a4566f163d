// Showing the canvas in a window that the desktop scales itself (Wayland at
// scale 2): the window's own surface has one pixel per unit of the window's
// size there, which the desktop would enlarge, so the canvas of device pixels
// goes to the screen through SDL's renderer at the window's drawable size.
#pragma once

#include <SDL.h>

#include "forms/sdl/sdl_canvas.h"

namespace forms::sdl {

class DeviceOutput {
 public:
  // Dies with a clear line if SDL has no renderer for `window`.
  explicit DeviceOutput(SDL_Window* window);
  ~DeviceOutput();
  DeviceOutput(const DeviceOutput&) = delete;
  DeviceOutput& operator=(const DeviceOutput&) = delete;

  // Shows `canvas` (a canvas of its own, of the drawable's size) with its
  // pictures, one canvas pixel to one device pixel.
  void Show(SdlCanvas& canvas);

 private:
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace forms::sdl

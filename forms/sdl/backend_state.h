// What the SDL back end holds while it runs: its window and canvas, the
// scale it fitted, and the pictures it enlarges for each new scale.
// Shared by the back end's calls (sdl_backend.cpp) and its loop
// (event_loop.cpp).
#pragma once

#include <SDL.h>

#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "forms/device_scale.h"
#include "forms/fonts/font_lookup.h"
#include "forms/sdl/desktop_scale.h"
#include "forms/sdl/desktop_window.h"
#include "forms/sdl/device_output.h"
#include "forms/sdl/sdl_backend.h"
#include "forms/sdl/sdl_canvas.h"

namespace forms::sdl {

struct SdlBackend::Impl {
  Impl(DeviceScale& backendScale, PixelCanvas*& backendTarget)
      : scale(backendScale), target(backendTarget) {}

  DesktopWindow desktop;
  SDL_Window* window = nullptr;
  // The window's face, and where the canvas is, for a canvas made anew at
  // another scale.
  std::optional<fonts::FontFile> font;
  bool onWindowSurface = false;
  std::unique_ptr<SdlCanvas> canvas;
  // The screens' logical pixels to the canvas's device pixels, and the
  // canvas the drawing calls go to: the back end's own, which its drawing
  // calls take.
  DeviceScale& scale;
  PixelCanvas*& target;
  LogicalCanvas<PixelCanvas> Logical() const { return {canvas->Pixels(), scale}; }
  // Where the desktop scales the window itself (Wayland); else the canvas
  // shows itself.
  std::unique_ptr<DeviceOutput> output;

  // The pictures as the screens gave them, and where they put them, until
  // the scale is final: on Wayland a window learns its output's scale only
  // once it is shown there (SDL first gives it the largest of all outputs').
  struct Waiting {
    Image image;
    std::optional<std::tuple<int, int, bool>> place;
  };
  // They stay kept once settled: a new scale enlarges them anew.
  std::vector<Waiting> waiting;
  bool settled = false;
  // The form's handlers, once Run has them: the least size its screens need.
  FormEvents* events = nullptr;

  // The desktop's scale, lowered where the window would be too small for the
  // form's screens at it.
  DeviceScale Fitted() {
    const DeviceScale kept = scale;
    const DeviceScale fitted = FitScale(DesktopScale(window), canvas->Width(), canvas->Height(),
                                        [&](const DeviceScale& candidate) {
                                          scale = candidate;
                                          return events ? events->LeastClientSize() : ClientSize{};
                                        });
    scale = kept;
    return fitted;
  }

  void AddWaitingPictures() {
    for (size_t id = 0; id < waiting.size(); ++id) {
      Logical().AddPicture(waiting[id].image);
      if (const auto& place = waiting[id].place) {
        const auto [left, top, visible] = *place;
        Logical().PlacePicture(static_cast<int>(id), left, top, visible);
      }
    }
  }

  // The scale is final: the window is shown, at its size. Nothing has been
  // drawn yet.
  void Settle() {
    if (settled) return;
    settled = true;
    scale = Fitted();
    AddWaitingPictures();
  }

  // A canvas made anew for another scale, the pictures enlarged for it; what
  // was drawn goes, as the form draws its screen anew.
  void Rescale(const DeviceScale& fitted) {
    scale = fitted;
    int width = 0, height = 0;
    SDL_GetWindowSizeInPixels(window, &width, &height);
    target = nullptr;
    canvas.reset();
    canvas = onWindowSurface ? std::make_unique<SdlCanvas>(window, *font)
                             : std::make_unique<SdlCanvas>(width, height, *font);
    target = &canvas->Pixels();
    AddWaitingPictures();
  }

  // After a size change of the window or the monitor: the window covers the
  // monitor it is on, the canvas takes the window's size and the scale is
  // chosen again. True where the form's screen must be drawn anew.
  bool FollowWindow() {
    FollowMonitor(desktop);
    const int width = canvas->Width(), height = canvas->Height();
    FollowWindowSize();
    if (const DeviceScale fitted = Fitted(); fitted.Factor() != scale.Factor()) {
      Rescale(fitted);
      return true;
    }
    return canvas->Width() != width || canvas->Height() != height;
  }

  void Present() {
    Settle();  // for a caller that never showed the window
    if (output) {
      output->Show(*canvas);
    } else {
      canvas->Present(window);
    }
  }

  // SDL takes the window's new size while it reads the display, and inputs
  // read before it may still be waiting to be handled: the size may have
  // changed before its size change is handled.
  bool WindowSizeChanged() const {
    int width = 0, height = 0;
    SDL_GetWindowSizeInPixels(window, &width, &height);
    return width != canvas->Width() || height != canvas->Height();
  }

  void FollowWindowSize() {
    int width = 0, height = 0;
    SDL_GetWindowSizeInPixels(window, &width, &height);
    canvas->Resize(width, height);
  }

  // Events give positions in units of the window's size; the desktop may
  // have several device pixels to each (Wayland at scale 2).
  double LogicalX(int x) const {
    int width = 0, pixels = 0;
    SDL_GetWindowSize(window, &width, nullptr);
    SDL_GetWindowSizeInPixels(window, &pixels, nullptr);
    return scale.ToLogical(width > 0 ? static_cast<double>(x) * pixels / width : x);
  }
  double LogicalY(int y) const {
    int height = 0, pixels = 0;
    SDL_GetWindowSize(window, nullptr, &height);
    SDL_GetWindowSizeInPixels(window, nullptr, &pixels);
    return scale.ToLogical(height > 0 ? static_cast<double>(y) * pixels / height : y);
  }
};

}  // namespace forms::sdl

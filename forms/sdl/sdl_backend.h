// The SDL2 back end: one borderless window that covers the screen, drawn from
// a persistent canvas, with an event loop that blocks until something happens.
#pragma once

#include <memory>

#include "forms/form.h"
#include "forms/pixels/canvas.h"
#include "forms/scaled_backend.h"

namespace forms::sdl {

struct WindowOptions {
  const char* caption = "";
  const Image* icon = nullptr;
};

class SdlBackend final : public ScaledBackend<PixelCanvas> {
 public:
  // Opens the display and the window's face, with the window still hidden.
  // Without a display or a usable font it ends the program with one line.
  explicit SdlBackend(const WindowOptions& options);
  ~SdlBackend() override;

  void Show() override;
  // The pictures wait for the window's final scale (see Impl::Settle).
  void AddPicture(const Image& image) override;
  void PlacePicture(int id, int left, int top, bool visible) override;

  // Raises Load, then delivers every event until the form ends or the window
  // is closed; shows the result after every handler. Returns the exit status.
  int Run(Form& form, FormEvents& events);
  // Shows the canvas now, as Run does after every handler (for benchmarks).
  void Present();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace forms::sdl

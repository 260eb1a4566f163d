// The SDL2 back end: one borderless window that covers the screen, drawn from
// a persistent canvas, with an event loop that blocks until something happens.
#pragma once

#include <memory>

#include "forms/form.h"

namespace forms::sdl {

struct WindowOptions {
  const char* caption = "";
  const Image* icon = nullptr;
};

class SdlBackend final : public Backend {
 public:
  // Opens the display and the window's face, with the window still hidden.
  // Without a display or a usable font it ends the program with one line.
  explicit SdlBackend(const WindowOptions& options);
  ~SdlBackend() override;

  double ClientWidth() const override;
  double ClientHeight() const override;
  void Show() override;
  void Clear(Color color) override;
  TextExtent MeasureText(std::string_view utf8, double points) override;
  void DrawText(int x, int y, std::string_view utf8, double points, Color color) override;
  void FillRect(int x, int y, int width, int height, Color color) override;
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

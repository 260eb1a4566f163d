// The Win32 back end: one borderless window that covers the screen, painted
// from a persistent GDI canvas, with a message loop that blocks until
// something happens.
#pragma once

#include <memory>

#include "forms/form.h"
#include "forms/scaled_backend.h"
#include "forms/win32/win32_canvas.h"

namespace forms::win32 {

struct WindowOptions {
  const char* caption = "";
  // The icon group in the program's resources that the window carries; 0 for
  // the system's default.
  int iconResource = 0;
};

class Win32Backend final : public ScaledBackend<Canvas> {
 public:
  // Creates the window, still hidden, and its canvas. Ends the program with
  // one line if the system refuses either.
  explicit Win32Backend(const WindowOptions& options);
  ~Win32Backend() override;

  void Show() override;
  // The pictures are kept, for a canvas made anew at another scale.
  void AddPicture(const Image& image) override;
  void PlacePicture(int id, int left, int top, bool visible) override;

  // Raises Load, then delivers every message until the form ends or the
  // window is closed; paints the result after every handler. Returns the exit
  // status. The window is left for the process's end to take away.
  int Run(Form& form, FormEvents& events);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace forms::win32

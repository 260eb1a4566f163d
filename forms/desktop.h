// The window on the user's desktop, whichever window system draws it: the
// compositor that WAYLAND_DISPLAY names where one answers there (GNOME and
// Plasma set DISPLAY as well, for XWayland), else the X server through SDL.
#pragma once

#include <memory>

#include "forms/form.h"

namespace forms {

struct DesktopOptions {
  const char* caption = "";
  const Image* icon = nullptr;  // where the window system takes one from the program
};

class Desktop {
 public:
  virtual ~Desktop() = default;
  // The back end the form draws on.
  virtual Backend& Window() = 0;
  // Raises Load, then delivers every event until the form ends; returns the
  // exit status.
  virtual int Run(Form& form, FormEvents& events) = 0;
};

// The route the session offers, opened with the window still hidden. Without
// any display, or on a platform failure, it ends the program with one line.
std::unique_ptr<Desktop> OpenDesktop(const DesktopOptions& options);

}  // namespace forms

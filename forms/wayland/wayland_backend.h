// The Wayland back end: one full-screen xdg-shell toplevel showing the pixel
// canvas through wl_shm buffers, with the keys through xkbcommon, the
// pointer from the cursor theme, and a loop that blocks on the compositor's
// connection and the key repeat's timer.
#pragma once

#include <memory>

#include "forms/form.h"
#include "forms/pixels/canvas.h"
#include "forms/scaled_backend.h"

namespace forms::wayland {

struct WindowOptions {
  const char* caption = "";
  // The desktop entry's name without ".desktop": the compositor matches the
  // window to its entry, and so to its icon, by it.
  const char* appId = "";
};

class WaylandBackend final : public ScaledBackend<PixelCanvas> {
 public:
  // The back end on the compositor that WAYLAND_DISPLAY names, with its
  // toplevel asked full screen and still hidden; null where no compositor
  // answers there. A compositor without the shell or shared memory ends the
  // program with one line, as does the lack of a usable font.
  static std::unique_ptr<WaylandBackend> Connect(const WindowOptions& options);
  ~WaylandBackend() override;

  void Show() override;
  // The pictures are kept for a canvas made anew at another scale.
  void AddPicture(const Image& image) override;
  void PlacePicture(int id, int left, int top, bool visible) override;

  // Raises Load, then delivers every event until the form ends or the
  // compositor closes the window; shows the result after every handler.
  // Returns the exit status; a lost compositor ends the program with one
  // line and status 1.
  int Run(Form& form, FormEvents& events);
  // Shows the canvas now, as Run does after every handler, and sends it.
  void Present();
  // Waits until the compositor has taken all that was sent (for benchmarks,
  // which time a screen until then, as an X server's reply ends SDL's).
  void Sync();

  struct Impl;

 private:
  explicit WaylandBackend(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace forms::wayland

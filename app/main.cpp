// Start-up on the desktop: the SDL window, the clock-seeded generator and
// frmMain, then the event loop until Escape.
#include "app/frm_main.h"
#include "assets/assets.h"
#include "forms/form.h"
#include "forms/random.h"
#include "forms/sdl/sdl_backend.h"

int main() {
  const forms::Image icon = assets::WindowIcon();
  forms::sdl::SdlBackend backend({.caption = app::kCaption, .icon = &icon});
  forms::Form form(backend);
  forms::ClockRandom random;
  app::FrmMain frmMain(form, random, assets::TeleporterPictures());
  return backend.Run(form, frmMain);
}

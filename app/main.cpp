// Start-up on the desktop: the window of the session's route, the clock-seeded generator and
// frmMain, then the event loop until Escape.
#include "app/frm_main.h"
#include "assets/assets.h"
#include "forms/desktop.h"
#include "forms/form.h"
#include "forms/random.h"

int main() {
  const forms::Image icon = assets::WindowIcon();
  const auto desktop = forms::OpenDesktop({.caption = app::kCaption, .icon = &icon});
  forms::Form form(desktop->Window());
  forms::ClockRandom random;
  app::FrmMain frmMain(form, random, assets::TeleporterPictures());
  return desktop->Run(form, frmMain);
}

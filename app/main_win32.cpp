// Start-up on Windows: the Win32 window with the program's icon, the
// clock-seeded generator and frmMain, then the message loop until Escape.
#include "app/frm_main.h"
#include "app/win32_resources.h"
#include "assets/assets.h"
#include "forms/form.h"
#include "forms/random.h"
#include "forms/win32/win32_api.h"
#include "forms/win32/win32_backend.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  forms::win32::Win32Backend backend(
      {.caption = app::kCaption, .iconResource = MINDPEEK_ICON_GROUP});
  forms::Form form(backend);
  forms::ClockRandom random;
  app::FrmMain frmMain(form, random, assets::TeleporterPictures());
  return backend.Run(form, frmMain);
}

// Start-up on Windows: the Win32 window with the program's icon, the
// teleporter pictures decoded by Windows from the embedded GIF files once the
// first screen is painted, the
// clock-seeded generator and frmMain, then the message loop until Escape;
// or the command line's answers.
#include <array>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/frm_main.h"
#include "app/options.h"
#include "app/win32_resources.h"
#include "assets/assets.h"
#include "forms/fatal.h"
#include "forms/form.h"
#include "forms/random.h"
#include "forms/win32/picture_decoder.h"
#include "forms/win32/win32_api.h"
#include "forms/win32/win32_backend.h"

namespace {

forms::Image TeleporterPicture(int index) {
  std::string why;
  std::optional<forms::Image> picture =
      forms::win32::DecodePicture(assets::TeleporterGif(index), why);
  if (!picture) {
    forms::Die("cannot decode a teleporter picture", "Windows Imaging Component: %s", why);
  }
  return std::move(*picture);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // Before anything is allocated: out of memory ends in the one line.
  forms::EndWhenOutOfMemory();
  std::vector<std::string> arguments;
  for (int i = 1; i < __argc; ++i) arguments.push_back(forms::win32::Narrow(__wargv[i]));
  if (const std::optional<int> status = app::AnswerCommandLine(arguments)) return *status;
  forms::win32::Win32Backend backend(
      {.caption = app::kCaption, .iconResource = MINDPEEK_ICON_GROUP});
  forms::Form form(backend);
  forms::ClockRandom random;
  // Decoded once the intro is on the screen, which shows no picture: Windows'
  // image decoder brings five more DLLs, which the first paint need not wait for.
  app::FrmMain frmMain(form, random,
                       app::TeleporterSources(assets::kPictureSide, TeleporterPicture));
  return backend.Run(form, frmMain);
}

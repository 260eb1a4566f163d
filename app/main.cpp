// Start-up on the desktop: the command line's answers, or the window of the
// session's route, the clock-seeded generator and frmMain, then the event loop
// until Escape.
#include <optional>
#include <string>
#include <vector>

#include "app/frm_main.h"
#include "app/options.h"
#include "assets/assets.h"
#include "forms/desktop.h"
#include "forms/form.h"
#include "forms/random.h"

int main(int argc, char** argv) {
  if (const std::optional<int> status =
          app::AnswerCommandLine(argc > 1 ? std::vector<std::string>(argv + 1, argv + argc)
                                          : std::vector<std::string>())) {
    return *status;
  }
  const forms::Image icon = assets::WindowIcon();
  const auto desktop = forms::OpenDesktop({.caption = app::kCaption, .icon = &icon});
  forms::Form form(desktop->Window());
  forms::ClockRandom random;
  app::FrmMain frmMain(form, random, assets::TeleporterPictures());
  return desktop->Run(form, frmMain);
}

// Start-up on the desktop: the command line's answers, or the window of the
// session's route, the clock-seeded generator and frmMain, then the event loop
// until Escape.
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "app/frm_main.h"
#include "app/options.h"
#include "assets/assets.h"
#include "forms/desktop.h"
#include "forms/fatal.h"
#include "forms/form.h"
#include "forms/random.h"
#include "forms/stack_check.h"

namespace {

int Play(int argc, char** argv) {
  if (const std::optional<int> status =
          app::AnswerCommandLine(argc > 1 ? std::vector<std::string>(argv + 1, argv + argc)
                                          : std::vector<std::string>())) {
    return *status;
  }
  const forms::Image icon = assets::WindowIcon();
  const auto desktop = forms::OpenDesktop({.caption = app::kCaption, .icon = &icon});
  forms::Form form(desktop->Window());
  forms::ClockRandom random;
  // Decoded once the intro is on the screen: it shows no picture.
  app::FrmMain frmMain(form, random, app::TeleporterSources(assets::kPictureSide, [](int i) {
                         return assets::DecodeGif(assets::TeleporterGif(i));
                       }));
  return desktop->Run(form, frmMain);
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything is allocated or any library runs: out of memory and a
  // stack too small for the libraries each end in the one line.
  forms::EndWhenOutOfMemory();
  forms::CheckStack();
  try {
    return Play(argc, argv);
  } catch (const std::bad_alloc&) {
    // What a library's null answer was taken to mean (forms/fonts).
    forms::DieOutOfMemory();
  }
}

// Start-up on the desktop: the command line's answers, or the SDL window, the
// clock-seeded generator and frmMain, then the event loop until Escape.
#include <cstdio>
#include <string>
#include <vector>

#include "app/frm_main.h"
#include "app/options.h"
#include "assets/assets.h"
#include "forms/form.h"
#include "forms/random.h"
#include "forms/sdl/sdl_backend.h"

namespace {

// Whether the whole text reached the stream: --help piped into a closed
// pipe or a full disk is an error like any other.
bool Print(const std::string& text, std::FILE* stream) {
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
         std::fflush(stream) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const app::Options options = app::ReadOptions(
      argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>());
  switch (options.request) {
    case app::Request::kHelp:
      return Print(app::Help(), stdout) ? 0 : 1;
    case app::Request::kVersion:
      return Print(app::Version(), stdout) ? 0 : 1;
    case app::Request::kUnknown:
      Print(app::UnknownOption(options.unknown), stderr);
      return app::kUsageStatus;
    case app::Request::kPlay:
      break;
  }
  const forms::Image icon = assets::WindowIcon();
  forms::sdl::SdlBackend backend({.caption = app::kCaption, .icon = &icon});
  forms::Form form(backend);
  forms::ClockRandom random;
  app::FrmMain frmMain(form, random, assets::TeleporterPictures());
  return backend.Run(form, frmMain);
}

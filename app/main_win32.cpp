// Start-up on Windows: the Win32 window with the program's icon, the
// teleporter pictures decoded by Windows from the embedded GIF files (on a
// thread of their own while the window is made), the clock-seeded generator
// and frmMain, then the message loop until Escape; or the command line's
// answers.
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

// The teleporter pictures, decoded while the window is made: Windows' imaging
// component starts COM and loads libraries of its own, which the window does
// not need, and the intro shows no picture. frmMain takes them once both are
// done; only that call, on the window's thread, may end the program.
class TeleporterPictures {
 public:
  TeleporterPictures() {
    thread_ = CreateThread(nullptr, 0, &TeleporterPictures::Decode, this, 0, nullptr);
    // No thread to be had: they are decoded here, first.
    if (!thread_) Decode(this);
  }
  ~TeleporterPictures() { Wait(); }
  TeleporterPictures(const TeleporterPictures&) = delete;
  TeleporterPictures& operator=(const TeleporterPictures&) = delete;

  std::array<forms::Image, screens::kTeleporters> Decoded() {
    Wait();
    if (!why_.empty()) forms::Die("cannot decode a teleporter picture", why_.c_str());
    return std::move(pictures_);
  }

 private:
  static DWORD WINAPI Decode(void* self) {
    auto& pictures = *static_cast<TeleporterPictures*>(self);
    for (int i = 0; i < screens::kTeleporters && pictures.why_.empty(); ++i) {
      std::optional<forms::Image> picture =
          forms::win32::DecodePicture(assets::TeleporterGif(i), pictures.why_);
      if (picture) pictures.pictures_[static_cast<std::size_t>(i)] = std::move(*picture);
    }
    return 0;
  }
  void Wait() {
    if (!thread_) return;
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    thread_ = nullptr;
  }

  std::array<forms::Image, screens::kTeleporters> pictures_;
  std::string why_;
  HANDLE thread_ = nullptr;
};

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  std::vector<std::string> arguments;
  for (int i = 1; i < __argc; ++i) arguments.push_back(forms::win32::Narrow(__wargv[i]));
  if (const std::optional<int> status = app::AnswerCommandLine(arguments)) return *status;
  TeleporterPictures pictures;
  forms::win32::Win32Backend backend(
      {.caption = app::kCaption, .iconResource = MINDPEEK_ICON_GROUP});
  forms::Form form(backend);
  forms::ClockRandom random;
  app::FrmMain frmMain(form, random, pictures.Decoded());
  return backend.Run(form, frmMain);
}

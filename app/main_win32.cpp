// Start-up on Windows: the Win32 window with the program's icon, the
// teleporter pictures decoded by Windows from the embedded GIF files, the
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

std::array<forms::Image, screens::kTeleporters> TeleporterPictures() {
  std::array<forms::Image, screens::kTeleporters> pictures;
  for (int i = 0; i < screens::kTeleporters; ++i) {
    std::string why;
    std::optional<forms::Image> picture =
        forms::win32::DecodePicture(assets::TeleporterGif(i), why);
    if (!picture) forms::Die("cannot decode a teleporter picture", why.c_str());
    pictures[static_cast<std::size_t>(i)] = std::move(*picture);
  }
  return pictures;
}

std::wstring Utf16(const std::string& utf8) {
  const int size = static_cast<int>(utf8.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

// A Windows program of the desktop has no console of its own. Its answer goes
// where its output was sent (a pipe, a file), else to the console it was
// started from, else, started from Explorer or a shortcut, into a message box,
// the only place a person would see it.
bool Print(const std::string& text, DWORD stream, UINT boxIcon) {
  HANDLE handle = GetStdHandle(stream);
  if (!handle || handle == INVALID_HANDLE_VALUE || GetFileType(handle) == FILE_TYPE_UNKNOWN) {
    handle = nullptr;
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
      handle = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
      if (handle == INVALID_HANDLE_VALUE) handle = nullptr;
    }
  }
  if (!handle) {
    MessageBoxW(nullptr, Utf16(text).c_str(), L"Mindpeek", MB_OK | boxIcon | MB_SETFOREGROUND);
    return true;
  }
  DWORD mode = 0, written = 0;
  if (GetConsoleMode(handle, &mode)) {
    // A console shows UTF-16 as it is, and UTF-8 bytes only in its own code page.
    const std::wstring wide = Utf16(text);
    return WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) !=
           0;
  }
  return WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
         written == text.size();
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  std::vector<std::string> arguments;
  for (int i = 1; i < __argc; ++i) arguments.push_back(forms::win32::Narrow(__wargv[i]));
  const app::Options options = app::ReadOptions(arguments);
  switch (options.request) {
    case app::Request::kHelp:
      return Print(app::Help(), STD_OUTPUT_HANDLE, MB_ICONINFORMATION) ? 0 : 1;
    case app::Request::kVersion:
      return Print(app::Version(), STD_OUTPUT_HANDLE, MB_ICONINFORMATION) ? 0 : 1;
    case app::Request::kUnknown:
      Print(app::UnknownOption(options.unknown), STD_ERROR_HANDLE, MB_ICONERROR);
      return app::kUsageStatus;
    case app::Request::kPlay:
      break;
  }
  forms::win32::Win32Backend backend(
      {.caption = app::kCaption, .iconResource = MINDPEEK_ICON_GROUP});
  forms::Form form(backend);
  forms::ClockRandom random;
  app::FrmMain frmMain(form, random, TeleporterPictures());
  return backend.Run(form, frmMain);
}

// How the program ends on a platform failure on Windows. A program started
// from Explorer has no console: the one line would go nowhere and the person
// would only see the program not start. So the line is shown in a message box
// too, and still written to stderr for whoever gave the program one. Its
// words follow Windows' display language, from the catalogue built into the
// program (Windows has no gettext).
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "forms/fatal.h"
#include "forms/fatal_text.h"
#include "po/catalogue_lookup.h"

namespace forms {
namespace {

// Set by the tests that run the program under wine: the box is shown and
// drawn, then the program ends as if OK had been pressed, so that no test run
// ever waits for a click.
constexpr wchar_t kCloseBoxForTests[] = L"MINDPEEK_TEST_CLOSE_ERROR_BOX";

// A thread timer fires only when the box's modal loop has nothing else to do:
// after the box has been shown and painted.
void CALLBACK EndAfterTheBoxIsDrawn(HWND, UINT, UINT_PTR, DWORD) {
  std::_Exit(1);
}

std::wstring Utf16(const std::string& utf8) {
  const int size = static_cast<int>(utf8.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

// The catalogue's language for Windows' display language ("ru-RU"), if it
// has one.
const catalogue::Language* DisplayLanguage() {
  wchar_t wide[LOCALE_NAME_MAX_LENGTH] = {};
  if (LCIDToLocaleName(MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT), wide,
                       LOCALE_NAME_MAX_LENGTH, 0) == 0) {
    return nullptr;
  }
  char name[LOCALE_NAME_MAX_LENGTH] = {};
  for (int i = 0; i + 1 < LOCALE_NAME_MAX_LENGTH && wide[i] && wide[i] < 0x80; ++i) {
    name[i] = static_cast<char>(wide[i]);
  }
  return catalogue::LanguageNamed(name);
}

}  // namespace

// A Windows program of the desktop has no console of its own. Its answer goes
// where its output was sent (a pipe, a file), else to the console it was
// started from, else, started from Explorer or a shortcut, into a message box,
// the only place a person would see it.
bool Show(std::string_view text, Stream stream) {
  HANDLE handle = GetStdHandle(stream == Stream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  if (!handle || handle == INVALID_HANDLE_VALUE || GetFileType(handle) == FILE_TYPE_UNKNOWN) {
    handle = nullptr;
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
      handle = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
      if (handle == INVALID_HANDLE_VALUE) handle = nullptr;
    }
  }
  const std::string utf8(text);
  if (!handle) {
    const UINT icon = stream == Stream::kOutput ? MB_ICONINFORMATION : MB_ICONERROR;
    MessageBoxW(nullptr, Utf16(utf8).c_str(), L"Mindpeek", MB_OK | icon | MB_SETFOREGROUND);
    return true;
  }
  DWORD mode = 0, written = 0;
  if (GetConsoleMode(handle, &mode)) {
    // A console shows UTF-16 as it is, and UTF-8 bytes only in its own code page.
    const std::wstring wide = Utf16(utf8);
    return WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) !=
           0;
  }
  return WriteFile(handle, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr) &&
         written == utf8.size();
}

const char* Translated(const char* english) {
  static const catalogue::Language* const language = DisplayLanguage();
  return catalogue::Find(language, english);
}

void DieFilling(const char* what, const char* why, std::initializer_list<Argument> arguments) {
  // The box's modal loop still repaints the window behind it; should that fail
  // too, the second failure ends the program at once instead of a second box.
  static bool dying = false;
  if (dying) std::_Exit(1);
  dying = true;

  // On the stack: the line is shown out of memory too.
  char line[kLongestLine + 1];
  const std::size_t length = WriteFatalLine(line, sizeof line - 1, what, why, arguments);
  line[length] = '\n';
  std::fwrite(line, 1, length + 1, stderr);
  std::fflush(stderr);
  line[length] = '\0';

  if (GetEnvironmentVariableW(kCloseBoxForTests, nullptr, 0) > 0) {
    SetTimer(nullptr, 0, 0, &EndAfterTheBoxIsDrawn);
  }
  static wchar_t wide[kLongestLine + 1];
  const int widened = MultiByteToWideChar(CP_UTF8, 0, line, static_cast<int>(length), wide,
                                          static_cast<int>(kLongestLine));
  wide[widened > 0 ? widened : 0] = L'\0';
  // Task-modal: the program's own window takes no keys or clicks meanwhile.
  // With no display there is no box; MessageBoxW returns at once.
  MessageBoxW(nullptr, wide, L"Mindpeek", MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND);
  std::_Exit(1);
}

}  // namespace forms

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

const char* Translated(const char* english) {
  static const catalogue::Language* const language = DisplayLanguage();
  return catalogue::Find(language, english);
}

void Die(const char* what, const char* why) {
  // The box's modal loop still repaints the window behind it; should that fail
  // too, the second failure ends the program at once instead of a second box.
  static bool dying = false;
  if (dying) std::_Exit(1);
  dying = true;

  const std::string line = std::string("mindpeek: ") + Translated(what) + ": " + Translated(why);
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);

  if (GetEnvironmentVariableW(kCloseBoxForTests, nullptr, 0) > 0) {
    SetTimer(nullptr, 0, 0, &EndAfterTheBoxIsDrawn);
  }
  // Task-modal: the program's own window takes no keys or clicks meanwhile.
  // With no display there is no box; MessageBoxW returns at once.
  MessageBoxW(nullptr, Utf16(line).c_str(), L"Mindpeek",
              MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND);
  std::_Exit(1);
}

}  // namespace forms

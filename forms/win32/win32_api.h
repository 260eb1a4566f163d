// <windows.h> as this back end uses it: the macros that would rename the forms
// layer's own names (RGB, DrawText) are taken back, so the shared headers mean
// the same thing here as everywhere else.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#undef RGB
#undef DrawText

#include <string>
#include <string_view>

#include "forms/color.h"
#include "forms/fatal.h"

namespace forms::win32 {

constexpr COLORREF ColorRef(Color color) {
  return static_cast<COLORREF>(color.r | (color.g << 8) | (color.b << 16));
}

// UTF-8 to UTF-16 and back; malformed input becomes U+FFFD.
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// "<call> failed: <the system's words for GetLastError()>", for Die; where
// the call left no error, that it gave no reason.
Said FailedCall(const char* call);

// The system's words for an error code or an HRESULT; empty where it has none.
std::string SystemWords(DWORD code);

// "<call> failed: <the system's words for `code`> (error <shownCode>)".
Said FailedWith(const char* call, DWORD code, const std::string& shownCode);

}  // namespace forms::win32

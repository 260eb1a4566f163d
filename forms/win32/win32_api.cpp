// Text between UTF-8 and the system's UTF-16, and the system's own words
// for a failed call.
#include "forms/win32/win32_api.h"

namespace forms::win32 {

// Converts text by calling the system twice: once without a buffer to learn the length, then again
// to fill a string of that size. Lengths are passed explicitly, so no terminator is needed or
// counted. Empty text returns early, since the system calls reject a length of 0. FailedCall
// builds on Narrow to give its message in UTF-8.
std::wstring Widen(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

std::string Narrow(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  const int size = static_cast<int>(utf16.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

std::string FailedCall(const char* call) {
  // Read before anything else, because later system calls can overwrite the code.
  const DWORD error = GetLastError();
  std::string why = std::string(call) + " failed";
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length > 0 && text) {
    std::wstring message(text, length);
    // System messages usually end in a full stop and a line break, which would spoil a one-line
    // message.
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                                message.back() == L' ' || message.back() == L'.')) {
      message.pop_back();
    }
    why += ": " + Narrow(message);
  } else {
    why += " (error " + std::to_string(error) + ")";
  }
  if (text) LocalFree(text);
  return why;
}

}  // namespace forms::win32

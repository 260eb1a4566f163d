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

std::string SystemWords(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message;
  if (length > 0 && text) {
    message.assign(text, length);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                                message.back() == L' ' || message.back() == L'.')) {
      message.pop_back();
    }
  }
  if (text) LocalFree(text);
  return Narrow(message);
}

Said FailedCall(const char* call) {
  const DWORD error = GetLastError();
  // Error 0 is "the operation completed successfully" in the system's words:
  // a call that failed without setting it is said to have given no reason.
  if (error == 0) return Say("%s failed, and Windows gave no reason", call);
  return FailedWith(call, error, std::to_string(error));
}

Said FailedWith(const char* call, DWORD code, const std::string& shownCode) {
  const std::string words = SystemWords(code);
  if (words.empty()) return Say("%s failed with error %s", call, shownCode);
  return Say("%s failed: %s (error %s)", call, words, shownCode);
}

}  // namespace forms::win32

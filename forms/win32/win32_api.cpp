// The system's own words for a failed call.
#include "forms/win32/win32_api.h"

namespace forms::win32 {

std::string FailedCall(const char* call) {
  const DWORD error = GetLastError();
  std::string why = std::string(call) + " failed";
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length > 0 && text) {
    std::wstring message(text, length);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                                message.back() == L' ' || message.back() == L'.')) {
      message.pop_back();
    }
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, message.c_str(), static_cast<int>(message.size()), nullptr,
                            0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, message.c_str(), static_cast<int>(message.size()), utf8.data(),
                        size, nullptr, nullptr);
    why += ": " + utf8;
  } else {
    why += " (error " + std::to_string(error) + ")";
  }
  if (text) LocalFree(text);
  return why;
}

}  // namespace forms::win32

// Enter and Escape are recognised by name first: an input method reports
// keyCode 229 while it composes, and the numeric keypad's Enter must act as
// Enter whatever the keyboard layout.
#include "forms/web/web_keys.h"

namespace forms::web {

std::int16_t KeyCodeOf(std::string_view key, std::string_view code, unsigned long legacyCode) {
  if (key == "Enter" || code == "Enter" || code == "NumpadEnter") return kKeyReturn;
  if (key == "Escape" || code == "Escape") return kKeyEscape;
  // 229 only says "an input method has this key": it is no key of its own.
  if (legacyCode == 229 || legacyCode > 0x7FFF) return 0;
  return static_cast<std::int16_t>(legacyCode);
}

MouseButton ButtonOf(int button) {
  switch (button) {
    case 0:
      return MouseButton::kLeft;
    case 1:
      return MouseButton::kMiddle;
    case 2:
      return MouseButton::kRight;
    default:
      return MouseButton::kOther;
  }
}

}  // namespace forms::web

// What a key message means to the form: the key code that KeyDown receives,
// its modifiers, and how many presses it stands for.
#pragma once

#include <cstdint>

#include "forms/form.h"
#include "forms/win32/win32_api.h"

namespace forms::win32 {

struct KeyPress {
  std::int16_t keyCode = 0;
  int shift = 0;
  int count = 1;
};

// Virtual-key codes are already the form's key codes (VK_RETURN is 13,
// VK_ESCAPE 27). A message can stand for several auto-repeats when the queue
// was slow; each of them is a press of its own.
constexpr KeyPress TranslateKey(WPARAM virtualKey, LPARAM lParam, int shift) {
  const int repeats = static_cast<int>(lParam & 0xFFFF);
  return KeyPress{static_cast<std::int16_t>(virtualKey & 0xFF), shift, repeats < 1 ? 1 : repeats};
}

}  // namespace forms::win32

// How a browser's key presses become the window's key codes (the modifiers'
// bits are forms::ShiftBits), and its mouse buttons the form's.
// Plain C++, so the mapping is tested away from the browser.
#pragma once

#include <cstdint>
#include <string_view>

#include "forms/form.h"

namespace forms::web {

// `key` and `code` are the DOM event's names ("Enter", "NumpadEnter"), and
// `legacyCode` its keyCode, which for the other keys already follows the
// desktop's virtual key codes (A = 65, F1 = 112). Keys without one give 0.
std::int16_t KeyCodeOf(std::string_view key, std::string_view code, unsigned long legacyCode);

// `button` is the DOM mouse event's: 0 the main (left) button, 1 the wheel
// or middle one, 2 the secondary (right) one, 3 and 4 back and forward.
MouseButton ButtonOf(int button);

}  // namespace forms::web

// How a browser's key presses become the window's key codes (the modifiers'
// bits are forms::ShiftBits).
// Plain C++, so the mapping is tested away from the browser.
#pragma once

#include <cstdint>
#include <string_view>

namespace forms::web {

// `key` and `code` are the DOM event's names ("Enter", "NumpadEnter"), and
// `legacyCode` its keyCode, which for the other keys already follows the
// desktop's virtual key codes (A = 65, F1 = 112). Keys without one give 0.
std::int16_t KeyCodeOf(std::string_view key, std::string_view code, unsigned long legacyCode);

}  // namespace forms::web

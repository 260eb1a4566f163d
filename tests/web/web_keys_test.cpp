// The browser's key events as the window's key codes: Enter from either key,
// Escape, the desktop codes for the rest, and no key for an input method; its
// mouse buttons as the form's, which clicks only with the left one.
#include "forms/web/web_keys.h"

#include <gtest/gtest.h>

#include "forms/form.h"

namespace {

struct KeyCase {
  const char* key;
  const char* code;
  unsigned long legacyCode;
  std::int16_t expected;
};

TEST(WebKeys, KeyCodes) {
  const KeyCase cases[] = {
      {"Enter", "Enter", 13, forms::kKeyReturn},
      {"Enter", "NumpadEnter", 13, forms::kKeyReturn},
      // An input method composing reports 229; the key's name still counts.
      {"Enter", "Enter", 229, forms::kKeyReturn},
      {"Escape", "Escape", 27, forms::kKeyEscape},
      {"Escape", "Escape", 229, forms::kKeyEscape},
      {"a", "KeyA", 65, 65},
      {"ф", "KeyA", 65, 65},
      {"F5", "F5", 112 + 4, 116},
      {"Shift", "ShiftLeft", 16, 16},
      {" ", "Space", 32, 32},
      {"Process", "KeyA", 229, 0},
      {"Unidentified", "", 0, 0},
      {"", "", 0x10000, 0},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(forms::web::KeyCodeOf(c.key, c.code, c.legacyCode), c.expected)
        << c.key << " / " << c.code << " / " << c.legacyCode;
  }
}

struct ButtonCase {
  int button;  // the DOM event's
  forms::MouseButton expected;
};

TEST(WebKeys, MouseButtons) {
  const ButtonCase cases[] = {
      {0, forms::MouseButton::kLeft},  {1, forms::MouseButton::kMiddle},
      {2, forms::MouseButton::kRight}, {3, forms::MouseButton::kOther},
      {4, forms::MouseButton::kOther}, {-1, forms::MouseButton::kOther},
  };
  for (const ButtonCase& c : cases) {
    EXPECT_EQ(forms::web::ButtonOf(c.button), c.expected) << "button " << c.button;
  }
}

}  // namespace

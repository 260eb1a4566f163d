// Key messages as KeyDown receives them: the code, the modifiers, and one
// press for every auto-repeat a message stands for.
#include <gtest/gtest.h>

#include "forms/win32/win32_keys.h"

namespace forms::win32 {
namespace {

// lParam of WM_KEYDOWN: repeat count in bits 0-15, bit 29 set while Alt is
// held (WM_SYSKEYDOWN), bit 30 set for an auto-repeat.
constexpr LPARAM KeyLParam(int repeats, bool alt = false, bool repeat = false) {
  return static_cast<LPARAM>(repeats) | (alt ? LPARAM{1} << 29 : 0) |
         (repeat ? LPARAM{1} << 30 : 0);
}

TEST(TranslateKeyTest, CodesModifiersAndRepeats) {
  struct Case {
    WPARAM virtualKey;
    LPARAM lParam;
    int shift;
    KeyPress expected;
  };
  const Case cases[] = {
      {VK_RETURN, KeyLParam(1), 0, {kKeyReturn, 0, 1}},
      {VK_ESCAPE, KeyLParam(1), 0, {kKeyEscape, 0, 1}},
      {VK_RETURN, KeyLParam(1, true), ShiftBits(false, false, true), {kKeyReturn, kAltMask, 1}},
      {VK_RETURN, KeyLParam(1), ShiftBits(true, true, false), {13, kShiftMask | kCtrlMask, 1}},
      {VK_RETURN, KeyLParam(1, false, true), 0, {13, 0, 1}},  // a repeat is a press
      {VK_RETURN, KeyLParam(3, false, true), 0, {13, 0, 3}},  // three repeats in one message
      {VK_RETURN, KeyLParam(0), 0, {13, 0, 1}},               // never no press at all
      {VK_SHIFT, KeyLParam(1), kShiftMask, {16, kShiftMask, 1}},
      {'A', KeyLParam(1), 0, {65, 0, 1}},
      {VK_F10, KeyLParam(1), 0, {121, 0, 1}},
  };
  for (const Case& c : cases) {
    const KeyPress press = TranslateKey(c.virtualKey, c.lParam, c.shift);
    EXPECT_EQ(press.keyCode, c.expected.keyCode) << c.virtualKey;
    EXPECT_EQ(press.shift, c.expected.shift) << c.virtualKey;
    EXPECT_EQ(press.count, c.expected.count) << c.virtualKey << " lParam " << c.lParam;
  }
}

}  // namespace
}  // namespace forms::win32

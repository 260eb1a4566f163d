// The Wayland window's keyboard: the keymap as a compositor hands it over (a
// file), the form's key codes and modifiers from it, and the client's own
// repeat, whose timer runs only while a key that repeats is held.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include <wayland-client-protocol.h>
#include <xkbcommon/xkbcommon.h>

#include <cstring>
#include <optional>
#include <string>

#include "forms/form.h"
#include "forms/wayland/keyboard.h"

namespace {

using forms::wayland::Keyboard;

// A US keymap as a compositor sends it: its text in a memory-backed file.
int KeymapFile(std::uint32_t& size) {
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
  xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  char* text = keymap ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
  const int fd = memfd_create("keymap", MFD_CLOEXEC);
  size = text ? static_cast<std::uint32_t>(std::strlen(text) + 1) : 0;
  if (text && write(fd, text, size) != static_cast<ssize_t>(size)) size = 0;
  std::free(text);
  if (keymap) xkb_keymap_unref(keymap);
  xkb_context_unref(context);
  return fd;
}

class WaylandKeyboardTest : public testing::Test {
 protected:
  void SetUp() override {
    std::uint32_t size = 0;
    const int fd = KeymapFile(size);
    ASSERT_GT(size, 0u) << "no keymap from xkbcommon's own rules";
    keys.Keymap(WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, size);
  }
  // Whether the repeat's timer is armed.
  bool Armed() const {
    itimerspec left{};
    timerfd_gettime(keys.RepeatFd(), &left);
    return left.it_value.tv_sec != 0 || left.it_value.tv_nsec != 0;
  }
  // The modifiers' masks by name, as a compositor sends them.
  std::uint32_t Mask(std::initializer_list<const char*> held) {
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    std::uint32_t mask = 0;
    for (const char* name : held) mask |= 1u << xkb_keymap_mod_get_index(keymap, name);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    return mask;
  }

  Keyboard keys;
};

TEST_F(WaylandKeyboardTest, KeysGiveTheFormsCodesWithTheModifiersHeld) {
  struct Case {
    const char* what;
    std::uint32_t key;
    std::initializer_list<const char*> held;
    std::int16_t code;
    int shift;
  } cases[] = {
      {"Enter", KEY_ENTER, {}, forms::kKeyReturn, 0},
      {"keypad Enter", KEY_KPENTER, {}, forms::kKeyReturn, 0},
      {"Escape", KEY_ESC, {}, forms::kKeyEscape, 0},
      {"Shift+Enter", KEY_ENTER, {XKB_MOD_NAME_SHIFT}, forms::kKeyReturn, forms::kShiftMask},
      {"Ctrl+Escape", KEY_ESC, {XKB_MOD_NAME_CTRL}, forms::kKeyEscape, forms::kCtrlMask},
      {"Alt+Enter", KEY_ENTER, {XKB_MOD_NAME_ALT}, forms::kKeyReturn, forms::kAltMask},
      {"a, in capitals", KEY_A, {}, 'A', 0},
      {"Shift+1 is the key 1", KEY_1, {XKB_MOD_NAME_SHIFT}, '1', forms::kShiftMask},
      {"F1 is no key of the form's", KEY_F1, {}, 0, 0},
      {"Shift alone", KEY_LEFTSHIFT, {}, 0, 0},
  };
  for (const Case& c : cases) {
    keys.Modifiers(Mask(c.held), 0, 0, 0);
    const std::optional<Keyboard::Press> press = keys.Down(c.key);
    ASSERT_TRUE(press) << c.what;
    EXPECT_EQ(press->key, c.code) << c.what;
    EXPECT_EQ(press->shift, c.shift) << c.what;
    keys.Up(c.key);
  }
}

TEST_F(WaylandKeyboardTest, RepeatsOnlyWhileAKeyIsHeld) {
  keys.RepeatInfo(100, 20);
  EXPECT_FALSE(Armed()) << "a timer runs with no key held";
  ASSERT_TRUE(keys.Down(KEY_ENTER));
  EXPECT_TRUE(Armed());
  // The repeat comes as presses of the held key, once the timer says so.
  pollfd due{keys.RepeatFd(), POLLIN, 0};
  ASSERT_EQ(poll(&due, 1, 5000), 1) << "no repeat while Enter is held";
  Keyboard::Press press{};
  EXPECT_GE(keys.TakeRepeats(press), 1);
  EXPECT_EQ(press.key, forms::kKeyReturn);
  keys.Up(KEY_ENTER);
  EXPECT_FALSE(Armed()) << "the repeat goes on after the release";

  // Nor after the keyboard went to another window, nor for a key that does
  // not repeat, nor where the compositor asks for no repeat at all.
  ASSERT_TRUE(keys.Down(KEY_ENTER));
  keys.Leave();
  EXPECT_FALSE(Armed());
  ASSERT_TRUE(keys.Down(KEY_LEFTSHIFT));
  EXPECT_FALSE(Armed()) << "Shift repeats";
  keys.RepeatInfo(0, 600);
  ASSERT_TRUE(keys.Down(KEY_ENTER));
  EXPECT_FALSE(Armed()) << "a repeat at rate 0";
}

TEST(WaylandKeyboard, NoKeyWithoutAKeymap) {
  Keyboard keys;
  EXPECT_FALSE(keys.Down(KEY_ENTER));
  // A keymap that cannot be read is no keymap either.
  const int fd = memfd_create("keymap", MFD_CLOEXEC);
  ASSERT_EQ(write(fd, "xkb_keymap {", 13), 13);
  keys.Keymap(WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, 13);
  EXPECT_FALSE(keys.Down(KEY_ENTER));
}

}  // namespace

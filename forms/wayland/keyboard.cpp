// The keymap, the modifiers and the client's own key repeat.
#include "forms/wayland/keyboard.h"

#include <sys/mman.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include <wayland-client-protocol.h>
#include <xkbcommon/xkbcommon.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "forms/fatal.h"
#include "forms/form.h"

namespace forms::wayland {
namespace {

// wl_keyboard's key numbers are the kernel's; xkbcommon's are 8 more, as X's.
constexpr std::uint32_t kXkbOffset = 8;

}  // namespace

// Only a missing timer is fatal. Without a context, Keymap compiles nothing, state_ stays null and
// Down returns no press.
Keyboard::Keyboard() {
  context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  timer_ = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
  if (timer_ < 0) {
    Die("cannot start the event loop", "no timer for the key repeat: %s", std::strerror(errno));
  }
}

Keyboard::~Keyboard() {
  if (state_) xkb_state_unref(state_);
  if (keymap_) xkb_keymap_unref(keymap_);
  if (context_) xkb_context_unref(context_);
  if (timer_ >= 0) close(timer_);
}

void Keyboard::Keymap(std::uint32_t format, int fd, std::uint32_t size) {
  xkb_keymap* keymap = nullptr;
  if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && context_ && size > 0) {
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (text != MAP_FAILED) {
      // The text ends in a NUL within `size`; it is read only that far.
      keymap = xkb_keymap_new_from_buffer(context_, static_cast<const char*>(text),
                                          strnlen(static_cast<const char*>(text), size),
                                          XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
      munmap(text, size);
    }
  }
  // Closed on every path, an unknown format or a failed mapping included, since the descriptor
  // belongs to this call.
  close(fd);
  // A keymap that cannot be read leaves the one before in place.
  if (!keymap) return;
  if (state_) xkb_state_unref(state_);
  if (keymap_) xkb_keymap_unref(keymap_);
  keymap_ = keymap;
  // The new state starts with no modifiers set, until the next Modifiers call. held_ stays: it is
  // a key number, which the next repeat looks up in the new keymap.
  state_ = xkb_state_new(keymap_);
}

void Keyboard::Modifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                         std::uint32_t group) {
  // The compositor sends one effective layout, so it goes in as the locked one, with the depressed
  // and latched layouts at 0.
  if (state_) xkb_state_update_mask(state_, depressed, latched, locked, 0, 0, group);
}

void Keyboard::RepeatInfo(std::int32_t rate, std::int32_t delay) {
  rate_ = rate < 0 ? 0 : rate;
  delay_ = delay < 0 ? 0 : delay;
  // A key already down starts over with the full new delay; a rate of 0 stops its repeat.
  if (held_) Arm(true);
}

std::int16_t Keyboard::KeyCode(std::uint32_t keysym) {
  switch (keysym) {
    case XKB_KEY_Return:
    case XKB_KEY_KP_Enter:
    case XKB_KEY_ISO_Enter:
      return kKeyReturn;
    case XKB_KEY_Escape:
      return kKeyEscape;
    case XKB_KEY_BackSpace:
      return 8;
    case XKB_KEY_Tab:
      return 9;
    case XKB_KEY_Delete:
      return 127;
    default:
      break;
  }
  if (keysym >= XKB_KEY_a && keysym <= XKB_KEY_z) {
    // XKB_KEY_c is 0x63, so 0x63 - 0x61 + 0x41 gives 0x43, 'C'.
    return static_cast<std::int16_t>(keysym - XKB_KEY_a + 'A');
  }
  // Latin-1's keysyms are its code points; the ASCII ones keep their codes.
  if (keysym >= 0x20 && keysym < 0x7f) return static_cast<std::int16_t>(keysym);
  return 0;
}

// Needs a keymap and its state; Down and TakeRepeats check state_ first. The key is looked up at
// level 0 of its current layout, so Shift changes the shift bits and not the key code.
Keyboard::Press Keyboard::PressOf(std::uint32_t key) const {
  const xkb_keycode_t code = key + kXkbOffset;
  const xkb_layout_index_t layout = xkb_state_key_get_layout(state_, code);
  const xkb_keysym_t* syms = nullptr;
  const int count = xkb_keymap_key_get_syms_by_level(keymap_, code, layout, 0, &syms);
  const std::int16_t keyCode = count > 0 ? KeyCode(syms[0]) : 0;
  const auto active = [&](const char* name) {
    // A modifier name the keymap lacks gives a negative result, which counts as not held.
    return xkb_state_mod_name_is_active(state_, name, XKB_STATE_MODS_EFFECTIVE) > 0;
  };
  return Press{keyCode, ShiftBits(active(XKB_MOD_NAME_SHIFT), active(XKB_MOD_NAME_CTRL),
                                  active(XKB_MOD_NAME_ALT))};
}

// One key repeats at a time: a later press takes the place of the earlier held key, whose repeat
// ends even while it stays down.
std::optional<Keyboard::Press> Keyboard::Down(std::uint32_t key) {
  if (!state_) return std::nullopt;
  if (xkb_keymap_key_repeats(keymap_, key + kXkbOffset)) {
    held_ = key;
    Arm(true);
  } else {
    held_.reset();
    Arm(false);
  }
  return PressOf(key);
}

void Keyboard::Up(std::uint32_t key) {
  // Letting go of another key leaves the running repeat alone.
  if (held_ && *held_ == key) Leave();
}

void Keyboard::Leave() {
  held_.reset();
  Arm(false);
}

void Keyboard::Arm(bool on) {
  // All zero disarms the timer, which is what Arm(false) or a rate of 0 leaves here.
  itimerspec when{};
  if (on && rate_ > 0) {
    // At 25 per second this is 40,000,000 ns. It is split below because the nanosecond part must
    // stay under a full second: a rate of 1 gives 1 s and 0 ns.
    const long interval = 1'000'000'000L / rate_;
    when.it_interval = {interval / 1'000'000'000L, interval % 1'000'000'000L};
    // A delay of 0 would disarm the timer: the first repeat comes at once.
    const long delay = delay_ > 0 ? delay_ * 1'000'000L : 1;
    when.it_value = {delay / 1'000'000'000L, delay % 1'000'000'000L};
  }
  timerfd_settime(timer_, 0, &when, nullptr);
}

int Keyboard::TakeRepeats(Press& press) {
  std::uint64_t due = 0;
  // The read takes the count of expiries and sets it back to zero; with none due it fails at once,
  // as the timer does not block.
  if (read(timer_, &due, sizeof due) != static_cast<ssize_t>(sizeof due)) return 0;
  if (!held_ || !state_) return 0;
  press = PressOf(*held_);
  // After a stall of 3 s at 25 per second about 75 are due; beyond 1000 the rest are dropped.
  return due > 1000 ? 1000 : static_cast<int>(due);
}

}  // namespace forms::wayland

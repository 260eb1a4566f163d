// The keyboard as the compositor tells it: its keymap (xkbcommon), the
// modifiers held, and the repeat of a held key, which a Wayland client makes
// itself: a timer that runs only while a key that repeats is down.
#pragma once

#include <cstdint>
#include <optional>

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace forms::wayland {

class Keyboard {
 public:
  // Dies with one line where the timer for the repeat cannot be made.
  Keyboard();
  ~Keyboard();
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;

  // wl_keyboard's keymap (a file of `size` bytes, closed here) and the rest
  // of its events, as they come.
  void Keymap(std::uint32_t format, int fd, std::uint32_t size);
  void Modifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                 std::uint32_t group);
  void RepeatInfo(std::int32_t rate, std::int32_t delay);

  // A press, as KeyDown gets it.
  struct Press {
    std::int16_t key;
    int shift;
  };
  // Key `key` (the compositor's number for it) went down: its press, and
  // from now on its repeat where it repeats. None without a keymap.
  std::optional<Press> Down(std::uint32_t key);
  void Up(std::uint32_t key);
  // The keyboard went to another window: nothing is held for this one.
  void Leave();

  // Readable when a repeat is due.
  int RepeatFd() const { return timer_; }
  // The presses that the repeat owes since the last call: how many, and of
  // what (the held key with the modifiers held now).
  int TakeRepeats(Press& press);

  // The form's key code for a keysym of the key's first level: Enter (either
  // one) 13, Escape 27, Latin letters in capitals, the other ASCII keys their
  // own codes, everything else 0.
  static std::int16_t KeyCode(std::uint32_t keysym);

 private:
  Press PressOf(std::uint32_t key) const;
  void Arm(bool on);

  xkb_context* context_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
  xkb_state* state_ = nullptr;
  int timer_ = -1;
  std::int32_t rate_ = 25;  // per second; 0 means no repeat
  std::int32_t delay_ = 600;
  std::optional<std::uint32_t> held_;
};

}  // namespace forms::wayland

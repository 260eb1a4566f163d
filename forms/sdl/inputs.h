// What the SDL back end's loop reads (keys, mouse presses and releases, size
// changes, exposes, the end) in a queue of the program's own, and the
// wait for the next of them that no event can slip past.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <mutex>

#include "forms/form.h"

namespace forms::sdl {

// From now on SIGTERM and SIGINT end the program with status 0: the loop
// reads them as the end at its next wait, and should it not get there within
// 0.4 s (a handler or SDL stuck in a call to a display that no longer
// answers), the process ends on its own. Called once, before SDL_Init, which
// then installs no handlers of its own.
void CatchTermination();

class Inputs {
 public:
  enum class Kind : Uint8 { kKey, kPress, kRelease, kResized, kExposed, kQuit };
  struct Input {
    Kind kind;
    std::int16_t key;
    std::uint8_t shift;
    int x;
    int y;
    MouseButton button;
  };

  // From now on, for the events of `window`'s display. Whatever SDL queued
  // before is taken over first, in order: setting a filter empties SDL's
  // queue.
  explicit Inputs(SDL_Window* window);
  ~Inputs();
  Inputs(const Inputs&) = delete;
  Inputs& operator=(const Inputs&) = delete;

  // The next input, waiting for one while there is none; the end first once
  // the program has been asked to end.
  Input Next();

 private:
  static int SDLCALL Filter(void* self, SDL_Event* event);
  void Offer(const SDL_Event& event);
  // Blocks until the display or the wake-up pipe has something to read.
  void Wait();

  std::mutex mutex_;
  std::deque<Input> queue_;
  bool waiting_ = false;  // in Wait, where a filter on another thread must wake it
  // The display's connection: X11's socket (with its Xlib display, whose
  // buffers are read before the wait) or Wayland's.
  int displayFd_ = -1;
  void* xDisplay_ = nullptr;
  void* wlDisplay_ = nullptr;
};

}  // namespace forms::sdl

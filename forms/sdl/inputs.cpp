// The loop's inputs and its wait.
//
// How the loop wakes. SDL edits its own queue: a pending expose is removed
// when the next one comes, so are pending size changes and moves, and what
// comes after 65,535 events is dropped. So nothing the program reads, and no
// wake-up either, is ever left in SDL's queue. The event filter moves each
// event the program reads into Inputs' queue as SDL makes it and lets none of
// them into SDL's queue. The loop never blocks in SDL: it pumps SDL's events
// (which runs the filter), and only while its own queue is still empty does
// it wait, in poll(), for the display's connection or for the wake-up pipe:
// a byte that the SIGTERM and SIGINT handler writes, or the filter when it
// runs on another thread than the waiting one. After every wait it pumps
// again. Whatever arrives, the next pump or the pipe finds it.
#include "forms/sdl/inputs.h"

#include <SDL_syswm.h>
#include <poll.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "forms/fatal.h"
#include "forms/form.h"
#include "forms/sdl/desktop_window.h"
#include "forms/sdl/drivers.h"
#include "forms/sdl/window_systems.h"
#include "forms/termination.h"

namespace forms::sdl {
namespace {

// The form's key code: Enter (from either keyboard) and Escape are what the
// screens answer; letters and the other ASCII keys keep their own codes, and
// every other key is 0.
std::int16_t KeyCode(SDL_Keycode key) {
  switch (key) {
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER:
      return kKeyReturn;
    case SDLK_ESCAPE:
      return kKeyEscape;
    default:
      break;
  }
  if (key >= 'a' && key <= 'z') return static_cast<std::int16_t>(key - 'a' + 'A');
  if (key > 0 && key < 128) return static_cast<std::int16_t>(key);
  return 0;
}

MouseButton ButtonOf(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return MouseButton::kLeft;
    case SDL_BUTTON_MIDDLE:
      return MouseButton::kMiddle;
    case SDL_BUTTON_RIGHT:
      return MouseButton::kRight;
    default:
      return MouseButton::kOther;
  }
}

#if MINDPEEK_HAVE_X11
// Without key releases (see StopKeyReleases) SDL would hold a modifier down
// for good once it was pressed. Each press tells which modifiers are down,
// and it comes to the filter just before SDL makes its key event.
void KeepModifiersTrue(const SDL_SysWMmsg& message) {
  if (message.subsystem != SDL_SYSWM_X11 || message.msg.x11.event.type != KeyPress) return;
  const unsigned int state = message.msg.x11.event.xkey.state;
  int mod = KMOD_NONE;
  if (state & ShiftMask) mod |= KMOD_LSHIFT;
  if (state & ControlMask) mod |= KMOD_LCTRL;
  if (state & Mod1Mask) mod |= KMOD_LALT;
  if (state & LockMask) mod |= KMOD_CAPS;
  SDL_SetModState(static_cast<SDL_Keymod>(mod));
}

// The X server is asked not to send key releases: the program never reads
// them, and SDL looks through every event Xlib holds for each release it gets
// (to tell a key repeat from a release), so a backlog of key presses cost the
// square of its length. Repeats still come as presses.
void StopKeyReleases(const SDL_SysWMinfo& info) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes)) return;
  XSelectInput(info.info.x11.display, info.info.x11.window,
               attributes.your_event_mask & ~KeyReleaseMask);
  // The presses themselves, for the modifiers (KeepModifiersTrue).
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}
#endif

}  // namespace

void CatchTermination() {
  forms::CatchTermination();
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}

Inputs::Inputs(SDL_Window* window) {
  WakeFd();
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
    Offer(event);
  }
  SDL_SetEventFilter(&Inputs::Filter, this);

  const SDL_SysWMinfo info = WindowSystemInfo(window);
#if MINDPEEK_HAVE_X11
  if (info.subsystem == SDL_SYSWM_X11) {
    xDisplay_ = info.info.x11.display;
    displayFd_ = ConnectionNumber(info.info.x11.display);
    StopKeyReleases(info);
  }
#endif
#if MINDPEEK_HAVE_WAYLAND
  if (info.subsystem == SDL_SYSWM_WAYLAND) {
    wlDisplay_ = info.info.wl.display;
    displayFd_ = wl_display_get_fd(info.info.wl.display);
  }
#endif
}

Inputs::~Inputs() {
  SDL_SetEventFilter(nullptr, nullptr);
}

Inputs::Input Inputs::Next() {
  for (;;) {
    if (TerminationAsked()) return {Kind::kQuit, 0, 0, 0, 0, MouseButton::kOther};
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (!queue_.empty()) {
        const Input input = queue_.front();
        queue_.pop_front();
        return input;
      }
    }
    SDL_PumpEvents();
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (!queue_.empty()) continue;
      waiting_ = true;
    }
    Wait();
    const std::lock_guard<std::mutex> lock(mutex_);
    waiting_ = false;
  }
}

void Inputs::Wait() {
#if MINDPEEK_HAVE_X11
  // What Xlib has already read from the socket (while a present waited for
  // its reply) would never show on it: that is pumped first.
  if (xDisplay_ && XPending(static_cast<Display*>(xDisplay_)) > 0) return;
#endif
#if MINDPEEK_HAVE_WAYLAND
  if (wlDisplay_) wl_display_flush(static_cast<wl_display*>(wlDisplay_));
#endif
  if (displayFd_ < 0) {
    // A video driver without a connection of its own (one asked for by name,
    // for tests): SDL's own wait, a tenth of a second at a time, since
    // nothing is ever left in its queue to end it sooner.
    SDL_WaitEventTimeout(nullptr, 100);
  } else {
    pollfd fds[2] = {{displayFd_, POLLIN, 0}, {WakeFd(), POLLIN, 0}};
    if (poll(fds, 2, -1) < 0 && errno != EINTR && errno != EAGAIN) {
      Die("lost the event queue", "waiting for the display's events failed: %s",
          std::strerror(errno));
    }
  }
  DrainWakes();
}

int SDLCALL Inputs::Filter(void* self, SDL_Event* event) {
  // SDL's own mark of where one pumping of events ended stays SDL's.
  if (event->type == SDL_POLLSENTINEL) return 1;
  static_cast<Inputs*>(self)->Offer(*event);
  return 0;
}

// SDL calls the filter for each event before it queues it, on the thread that
// pumps the events or, its documentation warns, on another.
void Inputs::Offer(const SDL_Event& event) {
  Input input{};
  switch (event.type) {
    case SDL_QUIT:
      input.kind = Kind::kQuit;
      break;
    case SDL_KEYDOWN: {
      input.kind = Kind::kKey;
      input.key = KeyCode(event.key.keysym.sym);
      const Uint16 mod = event.key.keysym.mod;
      input.shift =
          static_cast<std::uint8_t>(ShiftBits(mod & KMOD_SHIFT, mod & KMOD_CTRL, mod & KMOD_ALT));
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      input.kind = event.type == SDL_MOUSEBUTTONDOWN ? Kind::kPress : Kind::kRelease;
      input.button = ButtonOf(event.button.button);
      input.x = event.button.x;
      input.y = event.button.y;
      break;
    case SDL_WINDOWEVENT:
      // A window moved to another display may find another scale there.
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          event.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED) {
        input.kind = Kind::kResized;
      } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
        input.kind = Kind::kExposed;
      } else {
        return;
      }
      break;
#if MINDPEEK_HAVE_X11
    case SDL_SYSWMEVENT:
      KeepModifiersTrue(*event.syswm.msg);
      // The window follows the monitors, and is drawn anew if its size changes.
      if (!MonitorsChanged(*event.syswm.msg)) return;
      input.kind = Kind::kResized;
      break;
#endif
    default:
      return;
  }
  const std::lock_guard<std::mutex> lock(mutex_);
  // An expose right behind another that the loop has not read yet adds
  // nothing: the loop sends the whole window for the first, after both came.
  // Without this, a storm of exposes is a storm of whole presents, and the
  // Escape behind it waits for all of them.
  if (input.kind == Kind::kExposed && !queue_.empty() && queue_.back().kind == Kind::kExposed) {
    return;
  }
  queue_.push_back(input);
  if (waiting_) Wake();
}

}  // namespace forms::sdl

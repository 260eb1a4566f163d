// The display as SDL opens it, with the X server asked first.
#include "forms/sdl/display.h"

#include <SDL.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "forms/fatal.h"
#include "forms/sdl/drivers.h"
#include "forms/stderr_lock.h"

#if MINDPEEK_HAVE_X11
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <fcntl.h>
#include <unistd.h>
#include <xcb/xcb.h>
#endif

namespace forms::sdl {
namespace {

#if MINDPEEK_HAVE_X11
// Xlib calls this when the connection to the X server breaks, errno saying
// why; it must not return. Without it Xlib prints its own two lines and
// exits. A connection that breaks because memory ran out (Xlib could not
// take in the server's reply) is memory's failure, not the display's.
int DisplayLost(Display*) {
  if (errno == ENOMEM) DieOutOfMemory();
  Die("display lost", "the connection to the X server was closed");
}

// What the X server refuses of SDL's requests. Two refusals are harmless:
// - SDL wakes its own wait for events by sending an event to the window over
//   a second connection. When Escape ends the program, that event can reach
//   the server after the window is gone, and the server answers BadWindow.
// - SDL asks for the keyboard focus as soon as the window is mapped; a window
//   manager that is still starting (fluxbox, building its toolbar) may not
//   have made the window viewable yet, and the server answers BadMatch. The
//   window manager gives the focus itself when it shows the window.
// Any other refusal ends the program with one line, instead of Xlib's
// default handler, which prints four lines of its own and exits.
int OnRefusal(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  if (error->error_code == BadMatch && error->request_code == X_SetInputFocus) return 0;
  char reason[160] = {};
  XGetErrorText(display, error->error_code, reason, sizeof reason);
  char request[80] = {};
  const std::string number = std::to_string(error->request_code);
  XGetErrorDatabaseText(display, "XRequest", number.c_str(), number.c_str(), request,
                        sizeof request);
  Die("the X server refused a request", "%s failed: %s", request, reason);
}

// What the X server that DISPLAY names says to a connection, asked before
// SDL asks: when it refuses, xcb (under Xlib, under SDL) prints the server's
// reason on stderr itself, and SDL only learns that x11 is "not available".
struct XAnswer {
  // Held open until SDL has its own connection: an X server whose last client
  // leaves resets itself, and drops whoever connects meanwhile, so the
  // program that is a server's only client (xinit mindpeek) would otherwise
  // be refused by its own question.
  std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> connection{nullptr,
                                                                            xcb_disconnect};
  bool refused = false;
  std::string reason;
  // Where the screen's own visual is one SDL cannot draw in: another to use,
  // or none at all.
  bool drawable = true;
  xcb_visualid_t visual = 0;
  int depth = 0;  // the screen's own
};

// A visual that SDL can make the window's surface for: the screen's own where
// it is one, else one of 24 or 32 bits of colour (a 10-bit screen offers
// those as well; SDL knows no surface of 30 bits).
void ChooseVisual(const xcb_setup_t* setup, int screenNumber, XAnswer& answer) {
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
  for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
  if (!screens.rem) return;
  const xcb_screen_t* screen = screens.data;
  answer.depth = screen->root_depth;
  const auto drawable = [](int depth, const xcb_visualtype_t& visual) {
    return (visual._class == XCB_VISUAL_CLASS_TRUE_COLOR ||
            visual._class == XCB_VISUAL_CLASS_DIRECT_COLOR) &&
           (depth == 15 || depth == 16 || depth == 24 || depth == 32);
  };
  xcb_visualid_t wanted[2] = {0, 0};  // true colour of 24 bits, of 32 bits
  for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(screen); d.rem;
       xcb_depth_next(&d)) {
    const xcb_visualtype_t* visuals = xcb_depth_visuals(d.data);
    for (int v = 0; v < xcb_depth_visuals_length(d.data); ++v) {
      if (visuals[v].visual_id == screen->root_visual && drawable(d.data->depth, visuals[v])) {
        return;
      }
      const int slot = d.data->depth == 24 ? 0 : d.data->depth == 32 ? 1 : -1;
      if (slot >= 0 && !wanted[slot] && visuals[v]._class == XCB_VISUAL_CLASS_TRUE_COLOR) {
        wanted[slot] = visuals[v].visual_id;
      }
    }
  }
  answer.visual = wanted[0] ? wanted[0] : wanted[1];
  answer.drawable = answer.visual != 0;
}

XAnswer AskXServer(const char* display) {
  XAnswer answer;
  // The server's reason, which xcb writes to stderr, is caught in a pipe.
  const std::lock_guard<std::recursive_mutex> capture(StderrLock());
  int caught[2] = {-1, -1};
  int saved = -1;
  if (fcntl(STDERR_FILENO, F_GETFD) != -1 && pipe2(caught, O_CLOEXEC | O_NONBLOCK) == 0) {
    saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (saved < 0 || dup2(caught[1], STDERR_FILENO) < 0) {
      if (saved >= 0) close(saved);
      saved = -1;
    }
  }
  int screen = 0;
  answer.connection.reset(xcb_connect(display, &screen));
  xcb_connection_t* connection = answer.connection.get();
  if (saved >= 0) {
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(caught[1]);
    char buffer[256];
    ssize_t got = 0;
    while ((got = read(caught[0], buffer, sizeof buffer)) > 0) {
      answer.reason.append(buffer, static_cast<size_t>(got));
    }
    close(caught[0]);
  } else if (caught[0] >= 0) {
    close(caught[0]);
    close(caught[1]);
  }
  if (xcb_connection_has_error(connection)) {
    // Only a server that answered gives a reason; where none answered, SDL
    // tells so as it always has.
    while (!answer.reason.empty() &&
           std::isspace(static_cast<unsigned char>(answer.reason.back()))) {
      answer.reason.pop_back();
    }
    answer.refused = !answer.reason.empty();
  } else {
    ChooseVisual(xcb_get_setup(connection), screen, answer);
  }
  return answer;
}

// Before SDL opens the display: where SDL would try x11 first, the X server is
// asked first. A refusal ends the program with the server's reason, or, where
// SDL has another driver to try, takes x11 off its list. Where SDL is asked
// for another driver first the X server is left alone: in a Wayland session
// it is XWayland, which the compositor may start only for the first client
// that connects. The answer is kept until SDL has opened the display.
XAnswer AskTheXServerFirst() {
  const char* display = std::getenv("DISPLAY");
  const std::vector<std::string> drivers = ChosenDrivers();
  if (!display || !*display || drivers.empty() || drivers.front() != "x11") return {};
  const std::vector<std::string> others(drivers.begin() + 1, drivers.end());
  XAnswer answer = AskXServer(display);
  if (answer.visual) {
    SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, std::to_string(answer.visual).c_str());
  }
  if (!answer.refused && answer.drawable) return answer;
  if (others.empty()) {
    if (answer.refused) {
      Die("cannot open the display", "the X server at %s refused the connection: %s", display,
          answer.reason);
    }
    Die("cannot draw in the window",
        "the X server offers no true-colour visual of 15, 16, 24 or 32 bits (its screen has %s)",
        std::to_string(answer.depth));
  }
  ChooseDrivers(others);
  return answer;
}
#endif

}  // namespace

// SDL falls back to an invisible "offscreen" window when there is no display
// and would wait forever; only a driver that someone asked for by name may be
// one without a screen.
void ChooseDisplay() {
#if defined(__linux__) || defined(__FreeBSD__)
  if (!ChooseDesktopDrivers()) {
    Die("cannot open the display",
        "neither DISPLAY nor WAYLAND_DISPLAY is set; start it from a desktop session");
  }
#endif
}

void OpenDisplay() {
  const char* wanted = std::getenv("SDL_VIDEODRIVER");
#if MINDPEEK_HAVE_X11
  // Before SDL opens the display, so that SDL's own handler chains to it; and
  // the broken connection's handler from SDL's first connection on.
  XSetErrorHandler(OnRefusal);
  XSetIOErrorHandler(DisplayLost);
  const XAnswer asked = AskTheXServerFirst();
#endif
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    Die("cannot open the display", "%s failed: %s", "SDL_Init", SDL_GetError());
  }
  if ((DriverIs("offscreen") || DriverIs("dummy")) && !(wanted && DriverIs(wanted))) {
    Die("cannot open the display",
        "no display answers: set DISPLAY or start it from a desktop session");
  }
}

}  // namespace forms::sdl

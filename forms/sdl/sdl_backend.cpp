// The window, the event loop and the presentation of the canvas.
#include "forms/sdl/sdl_backend.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "forms/device_scale.h"
#include "forms/fatal.h"
#include "forms/sdl/desktop_scale.h"
#include "forms/sdl/desktop_window.h"
#include "forms/sdl/device_output.h"
#include "forms/sdl/inputs.h"
#include "forms/sdl/sdl_canvas.h"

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
// Xlib calls this when the connection to the X server breaks; it must not
// return. Without it Xlib prints its own message and exits.
int DisplayLost(Display*) {
  Die("display lost", "the connection to the X server was closed");
}

// SDL wakes its own wait for events by sending an event to the window over a
// second connection. When Escape ends the program, that event can reach the
// server after the window is gone, and the server answers BadWindow. Xlib's
// default handler would then print the error and end the program with status
// 1; every other error still goes to the handler that was there before.
XErrorHandler previousErrorHandler = nullptr;
int IgnoreLateWakeup(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return previousErrorHandler ? previousErrorHandler(display, error) : 0;
}
#endif

bool Is(const char* driver, const char* name) {
  return driver && std::strcmp(driver, name) == 0;
}

#if MINDPEEK_HAVE_X11
// What the X server that DISPLAY names says to a connection, asked before
// SDL asks: when it refuses, xcb (under Xlib, under SDL) prints the server's
// reason on stderr itself, and SDL only learns that x11 is "not available".
struct XAnswer {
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
  xcb_connection_t* connection = xcb_connect(display, &screen);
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
  xcb_disconnect(connection);
  return answer;
}

// Before SDL opens the display: where SDL would try x11 first, the X server is
// asked first. A refusal ends the program with the server's reason, or, where
// SDL has another driver to try, takes x11 off its list. Where Wayland comes
// first the X server is left alone: in a Wayland session it is XWayland,
// which the compositor may start only for the first client that connects.
void AskTheXServerFirst() {
  const char* display = std::getenv("DISPLAY");
  const char* hinted = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (!display || !*display || !hinted) return;
  std::string others;
  bool x11 = false;
  const std::string drivers(hinted);
  for (size_t start = 0; start <= drivers.size();) {
    const size_t end = std::min(drivers.find(',', start), drivers.size());
    const std::string driver = drivers.substr(start, end - start);
    if (driver == "x11") {
      x11 = true;
    } else if (!driver.empty()) {
      if (!x11) return;
      others += (others.empty() ? "" : ",") + driver;
    }
    start = end + 1;
  }
  if (!x11) return;
  const XAnswer answer = AskXServer(display);
  if (answer.visual) {
    SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, std::to_string(answer.visual).c_str());
  }
  if (!answer.refused && answer.drawable) return;
  if (others.empty()) {
    if (answer.refused) {
      Die(("cannot open the display " + std::string(display)).c_str(),
          ("the X server refused the connection (" + answer.reason + ")").c_str());
    }
    Die("cannot draw in the window", ("the X server offers no true-colour visual of 15, 16, 24 or "
                                      "32 bits (the screen's own has " +
                                      std::to_string(answer.depth) + ")")
                                         .c_str());
  }
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, others.c_str(), SDL_HINT_OVERRIDE);
}
#endif

// SDL falls back to an invisible "offscreen" window when there is no display
// and would wait forever; only a driver that someone asked for by name may be
// one without a screen.
void RequireDisplay() {
  const char* wanted = std::getenv("SDL_VIDEODRIVER");
#if defined(__linux__) || defined(__FreeBSD__)
  // SDL opens the desktop's session bus as it starts. Where the session has
  // none, libdbus would start one of its own through dbus-launch, a daemon
  // that outlives the trick and writes under the home directory; "disabled:"
  // tells libdbus that there is no bus to find or start.
  if (const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS"); !bus || !*bus) {
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  }
  if (!ChooseDesktopDrivers()) {
    Die("cannot open the display", "neither DISPLAY nor WAYLAND_DISPLAY is set");
  }
#endif
#if MINDPEEK_HAVE_X11
  AskTheXServerFirst();
#endif
  if (SDL_Init(SDL_INIT_VIDEO) != 0) Die("cannot open the display", SDL_GetError());
  const char* driver = SDL_GetCurrentVideoDriver();
  if ((Is(driver, "offscreen") || Is(driver, "dummy")) && !(wanted && Is(driver, wanted))) {
    Die("cannot open the display", "no display is available (is DISPLAY set?)");
  }
}

}  // namespace

struct SdlBackend::Impl {
  DesktopWindow desktop;
  SDL_Window* window = nullptr;
  // The window's face, and where the canvas is, for a canvas made anew at
  // another scale.
  std::optional<FontFile> font;
  bool onWindowSurface = false;
  std::unique_ptr<SdlCanvas> canvas;
  // The screens' logical pixels to the canvas's device pixels.
  DeviceScale scale;
  LogicalCanvas<SdlCanvas> Logical() const { return {*canvas, scale}; }
  // Where the desktop scales the window itself (Wayland); else the canvas
  // shows itself.
  std::unique_ptr<DeviceOutput> output;

  // The pictures as the screens gave them, and where they put them, until
  // the scale is final: on Wayland a window learns its output's scale only
  // once it is shown there (SDL first gives it the largest of all outputs').
  struct Waiting {
    Image image;
    std::optional<std::tuple<int, int, bool>> place;
  };
  // They stay kept once settled: a new scale enlarges them anew.
  std::vector<Waiting> waiting;
  bool settled = false;
  // The form's handlers, once Run has them: the least size its screens need.
  FormEvents* events = nullptr;

  // The desktop's scale, lowered where the window would be too small for the
  // form's screens at it.
  DeviceScale Fitted() {
    const DeviceScale kept = scale;
    const DeviceScale fitted = FitScale(DesktopScale(window), canvas->Width(), canvas->Height(),
                                        [&](const DeviceScale& candidate) {
                                          scale = candidate;
                                          return events ? events->LeastClientSize() : ClientSize{};
                                        });
    scale = kept;
    return fitted;
  }

  void AddWaitingPictures() {
    for (size_t id = 0; id < waiting.size(); ++id) {
      Logical().AddPicture(waiting[id].image);
      if (const auto& place = waiting[id].place) {
        const auto [left, top, visible] = *place;
        Logical().PlacePicture(static_cast<int>(id), left, top, visible);
      }
    }
  }

  // The scale is final: the window is shown, at its size. Nothing has been
  // drawn yet.
  void Settle() {
    if (settled) return;
    settled = true;
    scale = Fitted();
    AddWaitingPictures();
  }

  // A canvas made anew for another scale, the pictures enlarged for it; what
  // was drawn goes, as the form draws its screen anew.
  void Rescale(const DeviceScale& fitted) {
    scale = fitted;
    int width = 0, height = 0;
    SDL_GetWindowSizeInPixels(window, &width, &height);
    canvas.reset();
    canvas = onWindowSurface ? std::make_unique<SdlCanvas>(window, *font)
                             : std::make_unique<SdlCanvas>(width, height, *font);
    AddWaitingPictures();
  }

  // After a size change of the window or the monitor: the window covers the
  // monitor it is on, the canvas takes the window's size and the scale is
  // chosen again. True where the form's screen must be drawn anew.
  bool FollowWindow() {
    FollowMonitor(desktop);
    const int width = canvas->Width(), height = canvas->Height();
    FollowWindowSize();
    if (const DeviceScale fitted = Fitted(); fitted.Factor() != scale.Factor()) {
      Rescale(fitted);
      return true;
    }
    return canvas->Width() != width || canvas->Height() != height;
  }

  void Present() {
    Settle();  // for a caller that never showed the window
    if (output) {
      output->Show(*canvas);
    } else {
      canvas->Present(window);
    }
  }

  void FollowWindowSize() {
    int width = 0, height = 0;
    SDL_GetWindowSizeInPixels(window, &width, &height);
    canvas->Resize(width, height);
  }

  // Events give positions in units of the window's size; the desktop may
  // have several device pixels to each (Wayland at scale 2).
  double LogicalX(int x) const {
    int width = 0, pixels = 0;
    SDL_GetWindowSize(window, &width, nullptr);
    SDL_GetWindowSizeInPixels(window, &pixels, nullptr);
    return scale.ToLogical(width > 0 ? static_cast<double>(x) * pixels / width : x);
  }
  double LogicalY(int y) const {
    int height = 0, pixels = 0;
    SDL_GetWindowSize(window, nullptr, &height);
    SDL_GetWindowSizeInPixels(window, nullptr, &pixels);
    return scale.ToLogical(height > 0 ? static_cast<double>(y) * pixels / height : y);
  }
};

SdlBackend::SdlBackend(const WindowOptions& options) : impl_(std::make_unique<Impl>()) {
  // First of all: a start that is slow to find a face or a display still
  // ends at once when asked to.
  CatchTermination();
  std::string why;
  const std::optional<FontFile> font = FindWindowFont(why);
  if (!font) Die("no usable font", why.c_str());

#if MINDPEEK_HAVE_X11
  // Before SDL opens the display, so that SDL's own handler chains to it.
  previousErrorHandler = XSetErrorHandler(IgnoreLateWakeup);
#endif
  RequireDisplay();
  const char* driver = SDL_GetCurrentVideoDriver();
  // No pointer grab while a button is down: X already sends the release to
  // the window that had the press, and SDL's grab costs two round trips to
  // the X server for every click, which a storm of clicks turns into seconds.
  SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
  impl_->desktop = OpenDesktopWindow(options.caption);
  impl_->window = impl_->desktop.window;
  if (!impl_->window) Die("cannot create the window", SDL_GetError());
#if MINDPEEK_HAVE_X11
  if (Is(driver, "x11")) XSetIOErrorHandler(DisplayLost);
#endif
  if (options.icon) {
    SDL_Surface* icon = SurfaceFromImage(*options.icon);
    SDL_SetWindowIcon(impl_->window, icon);
    SDL_FreeSurface(icon);
  }
  SDL_StopTextInput();

  // On X11 the canvas is the window's shared-memory surface itself: one
  // full-screen buffer less, and nothing to copy before it is shown. Made
  // before the window is shown, it is the monitor's size already; should the
  // desktop give another, Show takes the new surface before anything is drawn.
  // Either way it holds the window's device pixels. On Wayland the window's
  // own surface has a pixel per unit of the window's size, which the desktop
  // enlarges at a scale above 1, so the canvas is shown through a renderer at
  // the drawable's size: right whatever scale the output turns out to have.
  impl_->scale = DesktopScale(impl_->window);
  int width = 0, height = 0;
  SDL_GetWindowSizeInPixels(impl_->window, &width, &height);
  impl_->font = font;
  impl_->onWindowSurface = Is(driver, "x11");
  impl_->canvas = impl_->onWindowSurface ? std::make_unique<SdlCanvas>(impl_->window, *font)
                                         : std::make_unique<SdlCanvas>(width, height, *font);
  if (Is(driver, "wayland")) impl_->output = std::make_unique<DeviceOutput>(impl_->window);
}

SdlBackend::~SdlBackend() {
  impl_->output.reset();
  impl_->canvas.reset();
  if (impl_->window) SDL_DestroyWindow(impl_->window);
  TTF_Quit();
  SDL_Quit();
}

double SdlBackend::ClientWidth() const {
  return impl_->Logical().Width();
}
double SdlBackend::ClientHeight() const {
  return impl_->Logical().Height();
}

void SdlBackend::Show() {
  ShowFullScreen(impl_->desktop);
  impl_->FollowWindowSize();
  impl_->Settle();
}

void SdlBackend::Clear(Color color) {
  impl_->canvas->Clear(color);
}
TextExtent SdlBackend::MeasureText(std::string_view utf8, double points) {
  return impl_->Logical().MeasureText(utf8, points);
}
void SdlBackend::DrawText(int x, int y, std::string_view utf8, double points, Color color) {
  impl_->Logical().DrawText(x, y, utf8, points, color);
}
void SdlBackend::FillRect(int x, int y, int width, int height, Color color) {
  impl_->Logical().FillRect(x, y, width, height, color);
}
void SdlBackend::AddPicture(const Image& image) {
  impl_->waiting.push_back({image, std::nullopt});
  if (impl_->settled) impl_->Logical().AddPicture(image);
}
void SdlBackend::PlacePicture(int id, int left, int top, bool visible) {
  impl_->waiting.at(static_cast<size_t>(id)).place = std::make_tuple(left, top, visible);
  if (impl_->settled) impl_->Logical().PlacePicture(id, left, top, visible);
}

void SdlBackend::Present() {
  impl_->canvas->TakeDirty();
  impl_->Present();
}

int SdlBackend::Run(Form& form, FormEvents& events) {
  impl_->events = &events;
  form.RaiseLoad(events);
  std::unique_ptr<Inputs> inputs;
  bool present = true;
  while (!form.Ended()) {
    // TakeDirty first: it must be reset even when an expose asks anyway.
    if (impl_->canvas->TakeDirty() || present) {
      impl_->Present();
      present = false;
    }
    // Once the first screen is on its way.
    if (!inputs) inputs = std::make_unique<Inputs>(impl_->window);
    const Inputs::Input input = inputs->Next();
    switch (input.kind) {
      case Inputs::Kind::kQuit:
        return 0;
      case Inputs::Kind::kKey:
        form.RaiseKeyDown(events, input.key, input.shift);
        break;
      case Inputs::Kind::kPress:
        form.RaiseMouseDown(impl_->LogicalX(input.x), impl_->LogicalY(input.y));
        break;
      case Inputs::Kind::kRelease:
        form.RaiseMouseUp(events, impl_->LogicalX(input.x), impl_->LogicalY(input.y));
        break;
      case Inputs::Kind::kResized:
        if (impl_->FollowWindow()) form.RaiseResize(events);
        present = true;
        break;
      case Inputs::Kind::kExposed:
        // SDL does not say which part was exposed: all of it is sent.
        impl_->canvas->Exposed();
        present = true;
        break;
    }
  }
  return 0;
}

}  // namespace forms::sdl

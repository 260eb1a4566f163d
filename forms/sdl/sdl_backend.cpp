// The window, the event loop and the presentation of the canvas.
#include "forms/sdl/sdl_backend.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "forms/fatal.h"
#include "forms/sdl/sdl_canvas.h"

#if MINDPEEK_HAVE_X11
#include <X11/Xlib.h>
#include <X11/Xproto.h>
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
  // Only the desktops the session names are tried, so that a missing one
  // does not make its client library print warnings of its own.
  if (!wanted || !*wanted) {
    std::string drivers;
    if (const char* x = std::getenv("DISPLAY"); x && *x) drivers = "x11";
    if (const char* w = std::getenv("WAYLAND_DISPLAY"); w && *w) {
      drivers += drivers.empty() ? "wayland" : ",wayland";
    }
    if (drivers.empty())
      Die("cannot open the display", "neither DISPLAY nor WAYLAND_DISPLAY is set");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  }
#endif
  if (SDL_Init(SDL_INIT_VIDEO) != 0) Die("cannot open the display", SDL_GetError());
  const char* driver = SDL_GetCurrentVideoDriver();
  if ((Is(driver, "offscreen") || Is(driver, "dummy")) && !(wanted && Is(driver, wanted))) {
    Die("cannot open the display", "no display is available (is DISPLAY set?)");
  }
}

std::int16_t KeyCode(SDL_Keycode key) {
  switch (key) {
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER:
      return kKeyReturn;
    case SDLK_ESCAPE:
      return kKeyEscape;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return 16;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      return 17;
    case SDLK_LALT:
    case SDLK_RALT:
      return 18;
    case SDLK_LEFT:
      return 37;
    case SDLK_UP:
      return 38;
    case SDLK_RIGHT:
      return 39;
    case SDLK_DOWN:
      return 40;
    default:
      break;
  }
  if (key >= 'a' && key <= 'z') return static_cast<std::int16_t>(key - 'a' + 'A');
  if (key >= SDLK_F1 && key <= SDLK_F12) return static_cast<std::int16_t>(112 + key - SDLK_F1);
  if (key > 0 && key < 128) return static_cast<std::int16_t>(key);
  return 0;
}

int Shift(Uint16 mod) {
  return ((mod & KMOD_SHIFT) ? kShiftMask : 0) | ((mod & KMOD_CTRL) ? kCtrlMask : 0) |
         ((mod & KMOD_ALT) ? kAltMask : 0);
}

}  // namespace

struct SdlBackend::Impl {
  SDL_Window* window = nullptr;
  std::unique_ptr<SdlCanvas> canvas;

  void Present() { canvas->Present(window); }

  void FollowWindowSize() {
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    canvas->Resize(width, height);
  }
};

SdlBackend::SdlBackend(const WindowOptions& options) : impl_(std::make_unique<Impl>()) {
  std::string why;
  const std::optional<FontFile> font = FindWindowFont(why);
  if (!font) Die("no usable font", why.c_str());

#if MINDPEEK_HAVE_X11
  // Before SDL opens the display, so that SDL's own handler chains to it.
  previousErrorHandler = XSetErrorHandler(IgnoreLateWakeup);
#endif
  RequireDisplay();
  const char* driver = SDL_GetCurrentVideoDriver();
  Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN;
  if (Is(driver, "x11")) {
    // Plain X11 shared memory: no OpenGL start-up, a fraction of the memory.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  // A borderless maximised window is not maximised under every Wayland shell;
  // full-screen-desktop covers the output there.
  flags |= Is(driver, "wayland") ? SDL_WINDOW_FULLSCREEN_DESKTOP : SDL_WINDOW_MAXIMIZED;
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");

  SDL_Rect bounds{0, 0, 1024, 768};
  if (SDL_GetDisplayUsableBounds(0, &bounds) != 0) SDL_GetDisplayBounds(0, &bounds);
  impl_->window = SDL_CreateWindow(options.caption, bounds.x, bounds.y, bounds.w, bounds.h, flags);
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
  // full-screen buffer less, and nothing to copy before it is shown.
  int width = 0, height = 0;
  SDL_GetWindowSize(impl_->window, &width, &height);
  impl_->canvas = Is(driver, "x11") ? std::make_unique<SdlCanvas>(impl_->window, *font)
                                    : std::make_unique<SdlCanvas>(width, height, *font);
}

SdlBackend::~SdlBackend() {
  impl_->canvas.reset();
  if (impl_->window) SDL_DestroyWindow(impl_->window);
  TTF_Quit();
  SDL_Quit();
}

double SdlBackend::ClientWidth() const {
  return impl_->canvas->Width();
}
double SdlBackend::ClientHeight() const {
  return impl_->canvas->Height();
}

void SdlBackend::Show() {
  SDL_ShowWindow(impl_->window);
  SDL_RaiseWindow(impl_->window);
  impl_->FollowWindowSize();
}

void SdlBackend::Clear(Color color) {
  impl_->canvas->Clear(color);
}
TextExtent SdlBackend::MeasureText(std::string_view utf8, double points) {
  return impl_->canvas->MeasureText(utf8, points);
}
void SdlBackend::DrawText(int x, int y, std::string_view utf8, double points, Color color) {
  impl_->canvas->DrawText(x, y, utf8, points, color);
}
void SdlBackend::FillRect(int x, int y, int width, int height, Color color) {
  impl_->canvas->FillRect(x, y, width, height, color);
}
void SdlBackend::AddPicture(const Image& image) {
  impl_->canvas->AddPicture(image);
}
void SdlBackend::PlacePicture(int id, int left, int top, bool visible) {
  impl_->canvas->PlacePicture(id, left, top, visible);
}

void SdlBackend::Present() {
  impl_->canvas->TakeDirty();
  impl_->Present();
}

int SdlBackend::Run(Form& form, FormEvents& events) {
  form.RaiseLoad(events);
  bool present = true;
  while (!form.Ended()) {
    // TakeDirty first: it must be reset even when an expose asks anyway.
    if (impl_->canvas->TakeDirty() || present) {
      impl_->Present();
      present = false;
    }
    SDL_Event event;
    if (!SDL_WaitEvent(&event)) Die("lost the event queue", SDL_GetError());
    switch (event.type) {
      case SDL_QUIT:
        return 0;
      case SDL_KEYDOWN:
        form.RaiseKeyDown(events, KeyCode(event.key.keysym.sym), Shift(event.key.keysym.mod));
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT)
          form.RaiseMouseDown(event.button.x, event.button.y);
        break;
      case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT) {
          form.RaiseMouseUp(events, event.button.x, event.button.y);
        }
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          impl_->FollowWindowSize();
          present = true;
        } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
          // SDL does not say which part was exposed: all of it is sent.
          impl_->canvas->Exposed();
          present = true;
        }
        break;
      default:
        break;
    }
  }
  return 0;
}

}  // namespace forms::sdl

// The window, the event loop and the presentation of the canvas.
#include "forms/sdl/sdl_backend.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "forms/fatal.h"
#include "forms/sdl/sdl_canvas.h"

#if MINDPEEK_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#endif
#if MINDPEEK_HAVE_WAYLAND
#include <wayland-client.h>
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
  // does not make its client library print warnings of its own. Where the
  // session offers Wayland, the trick is a Wayland window: there the
  // compositor itself puts it full screen on the output the user is on, at
  // that output's scale, where through XWayland it would be an X window that
  // the compositor only guesses about.
  if (!wanted || !*wanted) {
    std::string drivers;
    if (const char* w = std::getenv("WAYLAND_DISPLAY"); w && *w) drivers = "wayland";
    if (const char* x = std::getenv("DISPLAY"); x && *x)
      drivers += drivers.empty() ? "x11" : ",x11";
    if (drivers.empty())
      Die("cannot open the display", "neither DISPLAY nor WAYLAND_DISPLAY is set");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  }
#endif
  // A borderless window needs no decorations, and libdecor's search for its
  // plugins prints lines of its own where it finds none.
  SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) Die("cannot open the display", SDL_GetError());
  const char* driver = SDL_GetCurrentVideoDriver();
  if ((Is(driver, "offscreen") || Is(driver, "dummy")) && !(wanted && Is(driver, wanted))) {
    Die("cannot open the display", "no display is available (is DISPLAY set?)");
  }
}

// The monitor the user is on: on X11 the one that holds the pointer. A
// Wayland client cannot know where the pointer is; there the compositor
// chooses (see AskCompositorForFullScreen).
int UserDisplay() {
  int x = 0, y = 0;
  SDL_GetGlobalMouseState(&x, &y);
  const SDL_Point pointer{x, y};
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(i, &bounds) == 0 && SDL_PointInRect(&pointer, &bounds)) return i;
  }
  return 0;
}

SDL_SysWMinfo WindowSystemInfo(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info)) info.subsystem = SDL_SYSWM_UNKNOWN;
  return info;
}

#if MINDPEEK_HAVE_X11
// The window manager's full-screen state, asked for while the window is still
// unmapped: a window manager that follows the EWMH maps it full screen on the
// monitor it lies on, above every panel, and never shows it at another size.
// Without a window manager the window already has the monitor's size.
void AskWindowManagerForFullScreen(SDL_Window* window) {
  const SDL_SysWMinfo info = WindowSystemInfo(window);
  if (info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
  Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  XChangeProperty(display, info.info.x11.window, state, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&fullScreen), 1);
}
#endif

#if MINDPEEK_HAVE_WAYLAND
// xdg_toplevel.set_fullscreen(output) of the xdg-shell protocol.
constexpr uint32_t kXdgToplevelSetFullscreen = 11;

// The shell's full-screen state with no output named, so that the compositor
// puts the window on the output the user is on and gives it the focus there.
// (SDL's own request names an output, its first one unless told otherwise.)
// Sent after SDL has made the surface a toplevel and before anything is
// drawn, so the surface is first shown full screen.
void AskCompositorForFullScreen(SDL_Window* window) {
  const SDL_SysWMinfo info = WindowSystemInfo(window);
  if (info.subsystem != SDL_SYSWM_WAYLAND || !info.info.wl.xdg_toplevel) return;
  wl_proxy_marshal(reinterpret_cast<wl_proxy*>(info.info.wl.xdg_toplevel),
                   kXdgToplevelSetFullscreen, nullptr);
  wl_surface_commit(info.info.wl.surface);
  wl_display_flush(info.info.wl.display);
}
#endif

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
  bool wayland = false;
  SDL_Rect monitor{};  // the monitor the window must cover (X11)

  void Present() { canvas->Present(window); }

  // True once the desktop has given the window the whole monitor. A Wayland
  // client does not learn where its window lies, only its size, which is
  // then the size of one of the outputs.
  bool Covers() const {
    int x = 0, y = 0, width = 0, height = 0;
    SDL_GetWindowPosition(window, &x, &y);
    SDL_GetWindowSize(window, &width, &height);
    if (!wayland) {
      return x == monitor.x && y == monitor.y && width == monitor.w && height == monitor.h;
    }
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
      SDL_Rect bounds;
      if (SDL_GetDisplayBounds(i, &bounds) == 0 && bounds.w == width && bounds.h == height) {
        return true;
      }
    }
    return false;
  }

  // Waits, on the desktop's own events, until the window manager or the
  // compositor has made the window full screen, so that the first screen is
  // laid out for its final size; at most about a second, for a desktop that
  // never does. Events that arrive meanwhile stay queued, in order, for Run.
  void AwaitFullScreen() {
    constexpr Uint32 kPatienceMs = 1000;
    std::vector<SDL_Event> held;
    const Uint32 start = SDL_GetTicks();
    SDL_PumpEvents();
    while (!Covers()) {
      const Uint32 waited = SDL_GetTicks() - start;
      if (waited >= kPatienceMs) break;
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, static_cast<int>(kPatienceMs - waited))) {
        held.push_back(event);
      }
    }
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
      held.push_back(event);
    }
    for (SDL_Event& kept : held) SDL_PeepEvents(&kept, 1, SDL_ADDEVENT, 0, 0);
  }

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
  impl_->wayland = Is(driver, "wayland");
  if (Is(driver, "x11")) {
    // Plain X11 shared memory: no OpenGL start-up, a fraction of the memory.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");

  // The window is made the size of the user's monitor and lies on it, so that
  // the full-screen state asked for below finds it where it belongs; no size
  // hints, no maximising: the desktop's own full-screen request does it all.
  const int display = UserDisplay();
  SDL_Rect& bounds = impl_->monitor;
  bounds = SDL_Rect{0, 0, 1024, 768};
  SDL_GetDisplayBounds(display, &bounds);
  // On Wayland the size the compositor gives tells that the full-screen state
  // has come; a first size that is no output's own keeps it from being taken
  // for that.
  const int width = impl_->wayland ? bounds.w - 1 : bounds.w;
  const int height = impl_->wayland ? bounds.h - 1 : bounds.h;
  // SDL gives a Wayland window that is not resizable a fixed size (its least
  // and greatest the same), which would keep the output's size from it.
  const Uint32 resizable = impl_->wayland ? SDL_WINDOW_RESIZABLE : 0;
  impl_->window = SDL_CreateWindow(options.caption, bounds.x, bounds.y, width, height,
                                   SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN | resizable);
  if (!impl_->window) Die("cannot create the window", SDL_GetError());
#if MINDPEEK_HAVE_X11
  if (Is(driver, "x11")) {
    XSetIOErrorHandler(DisplayLost);
    AskWindowManagerForFullScreen(impl_->window);
  }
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
#if MINDPEEK_HAVE_WAYLAND
  if (impl_->wayland) AskCompositorForFullScreen(impl_->window);
#endif
  SDL_RaiseWindow(impl_->window);
  // A compositor may keep the full-screen state for when the surface is first
  // shown (sway does): then a black frame shows it, already full screen.
  if (impl_->wayland && !impl_->Covers()) {
    if (SDL_Surface* surface = SDL_GetWindowSurface(impl_->window)) {
      SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
      SDL_UpdateWindowSurface(impl_->window);
    }
  }
  impl_->AwaitFullScreen();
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

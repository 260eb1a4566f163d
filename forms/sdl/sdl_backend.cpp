// The SDL back end proper: the window opened on the display, the canvas in
// it at the desktop's scale, and the drawing calls of the screens.
#include "forms/sdl/sdl_backend.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "forms/fatal.h"
#include "forms/fonts/font_lookup.h"
#include "forms/sdl/backend_state.h"
#include "forms/sdl/display.h"
#include "forms/sdl/drivers.h"
#include "forms/sdl/inputs.h"

namespace forms::sdl {
namespace {

// The window's face, looked for on a thread of its own while the display is
// opened: fontconfig's configuration, the match and the face's check take
// about as long as SDL's start, and neither needs the other. Nothing of it
// reaches the display, and only Found, on the back end's thread, may end the
// program.
class FontSearch {
 public:
  FontSearch() {
    if (!RoomForBoth()) {
      Search();
      return;
    }
    // The termination signals go to the back end's thread, whose handler
    // wakes its loop; the search never sees them.
    sigset_t termination, kept;
    sigemptyset(&termination);
    for (const int signal : {SIGTERM, SIGINT, SIGALRM}) sigaddset(&termination, signal);
    pthread_sigmask(SIG_BLOCK, &termination, &kept);
    try {
      thread_ = std::thread([this] { Search(); });
    } catch (const std::system_error&) {
      // No thread to be had: the search runs here, before the display.
      Search();
    }
    pthread_sigmask(SIG_SETMASK, &kept, nullptr);
  }
  ~FontSearch() {
    if (thread_.joinable()) thread_.join();
  }
  FontSearch(const FontSearch&) = delete;
  FontSearch& operator=(const FontSearch&) = delete;

  // Waits for the search; ends the program where it found no face.
  fonts::FontFile Found() {
    if (thread_.joinable()) thread_.join();
    if (outOfMemory_) DieOutOfMemory();
    // A search that failed beside SDL's start is told from here: its reason
    // was put into words while SDL could set the language back.
    if (!font_) {
      why_.clear();
      Search();
      if (outOfMemory_) DieOutOfMemory();
    }
    if (!font_) Die("no usable font", Said(why_));
    return *font_;
  }

 private:
  // Out of memory on the search's thread ends the program on the back end's.
  void Search() {
    try {
      font_ = fonts::FindWindowFont(why_);
    } catch (const std::bad_alloc&) {
      outOfMemory_ = true;
    }
  }
  // Side by side, fontconfig's files and the display's connections are open
  // at the same time; under a tight limit of descriptors one of them would
  // fail for want of the other's, so there the search comes first, alone.
  static bool RoomForBoth() {
    constexpr rlim_t kEnough = 64;
    rlimit limit{};
    return getrlimit(RLIMIT_NOFILE, &limit) == 0 &&
           (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= kEnough);
  }

  std::optional<fonts::FontFile> font_;
  std::string why_;
  bool outOfMemory_ = false;
  std::thread thread_;
};

// Reads a byte of every page of `surface`'s pixels.
void TouchPages(const SDL_Surface& surface) {
  const long page = sysconf(_SC_PAGESIZE);
  if (page <= 0 || !surface.pixels) return;
  const auto* bytes = static_cast<const volatile unsigned char*>(surface.pixels);
  const std::size_t size =
      static_cast<std::size_t>(surface.h) * static_cast<std::size_t>(surface.pitch);
  for (std::size_t at = 0; at < size; at += static_cast<std::size_t>(page)) (void)bytes[at];
}

}  // namespace

SdlBackend::SdlBackend(const WindowOptions& options)
    : impl_(std::make_unique<Impl>(scale_, target_)) {
  // First of all: a start that is slow to find a face or a display still
  // ends at once when asked to.
  CatchTermination();
  // The environment first: nothing may change it while the search reads it.
  ChooseDisplay();
  FontSearch search;

  OpenDisplay();
  // No pointer grab while a button is down: X already sends the release to
  // the window that had the press, and SDL's grab costs two round trips to
  // the X server for every click, which a storm of clicks turns into seconds.
  SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
  impl_->desktop = OpenDesktopWindow(options.caption);
  impl_->window = impl_->desktop.window;
  if (!impl_->window)
    Die("cannot create the window", "%s failed: %s", "SDL_CreateWindow", SDL_GetError());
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
  impl_->onWindowSurface = DriverIs("x11");
  // SDL makes the window's shared memory when first asked for its surface,
  // and the system's first handing out of each of its pages costs more than
  // all the rest of the canvas's making: asked for here, and a byte of each
  // page read, while the face may still be looked for, the memory is ready
  // when the canvas takes it.
  if (impl_->onWindowSurface) {
    if (const SDL_Surface* surface = SDL_GetWindowSurface(impl_->window)) TouchPages(*surface);
  }
  impl_->font = search.Found();
  const fonts::FontFile& font = *impl_->font;
  impl_->canvas = impl_->onWindowSurface ? std::make_unique<SdlCanvas>(impl_->window, font)
                                         : std::make_unique<SdlCanvas>(width, height, font);
  if (DriverIs("wayland")) impl_->output = std::make_unique<DeviceOutput>(impl_->window);
  target_ = &impl_->canvas->Pixels();
}

SdlBackend::~SdlBackend() {
  impl_->output.reset();
  impl_->canvas.reset();
  if (impl_->window) SDL_DestroyWindow(impl_->window);
  TTF_Quit();
  SDL_Quit();
}

void SdlBackend::Show() {
  ShowFullScreen(impl_->desktop);
  impl_->FollowWindowSize();
  impl_->Settle();
}

void SdlBackend::AddPicture(const Image& image) {
  impl_->waiting.push_back({image, std::nullopt});
  if (impl_->settled) ScaledBackend::AddPicture(image);
}
void SdlBackend::PlacePicture(int id, int left, int top, bool visible) {
  impl_->waiting.at(static_cast<size_t>(id)).place = std::make_tuple(left, top, visible);
  if (impl_->settled) ScaledBackend::PlacePicture(id, left, top, visible);
}

void SdlBackend::Present() {
  impl_->canvas->TakeDirty();
  impl_->Present();
}

}  // namespace forms::sdl

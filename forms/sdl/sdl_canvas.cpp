// The pixel canvas shown through SDL: the window's surface taken as the
// canvas's memory, and the partial present.
#include "forms/sdl/sdl_canvas.h"

#include <utility>

#include "forms/fatal.h"
#include "forms/pixels/sdl_view.h"

namespace forms::sdl {
namespace {

// An empty list stays empty, which Present takes to mean that there is nothing to send.
std::vector<SDL_Rect> Rects(const std::vector<Area>& areas) {
  std::vector<SDL_Rect> rects;
  rects.reserve(areas.size());
  for (const Area& a : areas) rects.push_back(SDL_Rect{a.x, a.y, a.w, a.h});
  return rects;
}

// The surface belongs to SDL and must not be freed by callers. A pointer kept from an earlier call
// goes stale once SDL replaces the surface.
SDL_Surface* WindowSurface(SDL_Window* window) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (!surface)
    Die("cannot draw in the window", "%s failed: %s", "SDL_GetWindowSurface", SDL_GetError());
  return surface;
}

}  // namespace

// The caller owns the result and releases it with SDL_FreeSurface.
SDL_Surface* SurfaceFromImage(const Image& image) {
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, image.width, image.height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface)
    Die("cannot create a picture", "%s failed: %s", "SDL_CreateRGBSurfaceWithFormat",
        SDL_GetError());
  for (int y = 0; y < image.height; ++y) {
    // The image is packed without gaps, while a surface row may be padded, so each row's start is
    // asked for. In an image 16 wide, pixel (3, 2) is argb[2 * 16 + 3], index 35.
    Uint32* row = Row(surface, y);
    for (int x = 0; x < image.width; ++x) {
      row[x] = image.argb[static_cast<size_t>(y * image.width + x)];
    }
  }
  SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_BLEND);
  return surface;
}

SdlCanvas::SdlCanvas(int width, int height, fonts::FontFile font)
    : canvas_(std::make_unique<PixelCanvas>(width, height, std::move(font))) {}

// Only a surface in kCanvasFormat can serve as the canvas's memory. Otherwise window_ stays unset,
// and Present copies from a canvas with memory of its own.
SdlCanvas::SdlCanvas(SDL_Window* window, fonts::FontFile font) {
  SDL_Surface* surface = WindowSurface(window);
  if (surface->format->format == kCanvasFormat) {
    window_ = window;
    windowSurface_ = surface;
    SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_NONE);
    canvas_ = std::make_unique<PixelCanvas>(RowsOf(surface), std::move(font));
  } else {
    canvas_ = std::make_unique<PixelCanvas>(surface->w, surface->h, std::move(font));
  }
}

SdlCanvas::~SdlCanvas() {
  // Only the view is freed here: windowSurface_ is SDL's.
  SDL_FreeSurface(view_);
}

// With window_ set, `rows` is ignored, because the canvas's memory is the window's surface.
// Otherwise one view is kept and remade when the pixels' address or the size changes, so a pointer
// returned earlier may then be dangling.
SDL_Surface* SdlCanvas::Surface(const PixelRows& rows) {
  if (window_) return windowSurface_;
  if (!view_ || view_->pixels != rows.pixels || view_->w != rows.width || view_->h != rows.height) {
    SDL_FreeSurface(view_);
    view_ = SurfaceOver(rows);
  }
  return view_;
}

// The blend mode belongs to the surface, so each new one needs it set again. The old pointer is
// just overwritten, since SDL frees that surface.
void SdlCanvas::Adopt(SDL_Surface* surface) {
  windowSurface_ = surface;
  SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_NONE);
}

SDL_Surface* SdlCanvas::TakeDrawnSurface() {
  return Surface(canvas_->TakeDrawn());
}

void SdlCanvas::Resize(int width, int height) {
  if (width == Width() && height == Height()) return;
  if (!window_) {
    canvas_->Resize(width, height);
    return;
  }
  // SDL frees the old surface when it hands out the new one, so what was
  // drawn is put aside first.
  canvas_->Detach();
  SDL_Surface* surface = WindowSurface(window_);
  if (surface->format->format == kCanvasFormat) {
    Adopt(surface);
    canvas_->Attach(RowsOf(surface));
  } else {
    // A new surface in another format moves the canvas to its own memory, and Present takes the
    // copying path from then on.
    window_ = nullptr;
    windowSurface_ = nullptr;
    canvas_->Resize(surface->w, surface->h);
  }
}

void SdlCanvas::Compose(SDL_Surface* target) {
  SDL_BlitSurface(Surface(canvas_->WithPictures()), nullptr, target, nullptr);
}

const SDL_Surface* SdlCanvas::WithPictures() {
  return Surface(canvas_->WithPictures());
}

SDL_Rect SdlCanvas::TakeChangedSpan() {
  const Area span = canvas_->TakeChangedSpan();
  return SDL_Rect{span.x, span.y, span.w, span.h};
}

// Sends `areas` of `surface` to `window`, or all of it where the window shows
// something else (another surface, another window, or nothing it kept).
void SdlCanvas::Update(SDL_Window* window, SDL_Surface* surface, bool whole,
                       const std::vector<SDL_Rect>& areas) {
  const int result =
      whole ? SDL_UpdateWindowSurface(window)
            : SDL_UpdateWindowSurfaceRects(window, areas.data(), static_cast<int>(areas.size()));
  if (result != 0)
    Die("cannot show the window", "%s failed: %s",
        whole ? "SDL_UpdateWindowSurface" : "SDL_UpdateWindowSurfaceRects", SDL_GetError());
  // The size is kept beside the pointer because a new surface may get the old one's address:
  // 1920x1080 followed by 2560x1440 there still counts as different.
  shown_ = Shown{window, surface, surface->w, surface->h};
  canvas_->ChangesShown();
}

void SdlCanvas::Present(SDL_Window* window) {
  if (window_ && window == window_) {
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    Resize(width, height);
  }
  const auto sameAsShown = [&](SDL_Surface* surface) {
    return shown_.window == window && shown_.surface == surface && shown_.width == surface->w &&
           shown_.height == surface->h;
  };
  // Tested afresh after Resize, which may have cleared window_.
  if (!window_ || window != window_) {
    SDL_Surface* surface = WindowSurface(window);
    SDL_Surface* shown = Surface(canvas_->WithPictures());
    if (!sameAsShown(surface)) {
      SDL_BlitSurface(shown, nullptr, surface, nullptr);
      Update(window, surface, true, {});
      return;
    }
    const std::vector<SDL_Rect> areas = Rects(canvas_->Changed());
    if (areas.empty()) return;
    for (const SDL_Rect& area : areas) {
      // SDL_BlitSurface writes the clipped rectangle back into its destination argument, so copies
      // are passed and `areas` reaches Update unaltered.
      SDL_Rect from = area, to = area;
      SDL_BlitSurface(shown, &from, surface, &to);
    }
    Update(window, surface, false, areas);
    return;
  }
  // Only a size change replaces the window's surface, and Resize has seen to
  // that; should SDL replace it anyway, what was drawn is gone with it.
  if (SDL_Surface* surface = WindowSurface(window_); surface != windowSurface_) {
    Adopt(surface);
    canvas_->AttachBlank(RowsOf(surface));
  }
  // The result is not needed: the canvas's rows are the window's surface, so nothing is left to
  // copy before the update.
  canvas_->WithPictures();
  if (!sameAsShown(windowSurface_)) {
    Update(window_, windowSurface_, true, {});
    return;
  }
  const std::vector<SDL_Rect> areas = Rects(canvas_->Changed());
  if (!areas.empty()) Update(window_, windowSurface_, false, areas);
}

}  // namespace forms::sdl

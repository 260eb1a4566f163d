// The canvas with SDL2: its surfaces, the tiles that say what was drawn and
// what changed, the pictures, and the partial clear and present.
//
// What is drawn is exactly what SDL2_ttf's blended text blitted by SDL gives
// (the text's ink, text_ink.cpp) and what SDL fills; the work is kept small
// around that. The window's own surface is the canvas on X11, so presenting
// copies nothing here; the pictures stay laid over the canvas after a present
// until something needs what lies under them; and a clear or a present
// touches only the tiles that hold something or changed.
#include "forms/sdl/sdl_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "forms/fatal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace forms::sdl {
namespace {

// More rectangles than this for one clear or present become one a row of
// squares: every rectangle is a request to the display server.
constexpr size_t kMostAreas = 16;

// Fills narrower than this many bytes a row (the lines) are plain stores
// here; SDL's fill sets up its streaming stores again for every row, which
// only pays for wide ones.
constexpr int kNarrowFillBytes = 256;

SDL_Surface* NewCanvas(int width, int height) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width < 1 ? 1 : width,
                                                        height < 1 ? 1 : height, 32, kCanvasFormat);
  if (!surface) Die("cannot create the drawing surface", SDL_GetError());
  SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_NONE);
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  return surface;
}

bool Opaque(const Image& image) {
  return std::all_of(image.argb.begin(), image.argb.end(),
                     [](std::uint32_t p) { return (p >> 24) == 0xFF; });
}

// `rect` cut to the surface; empty when nothing of it lies inside.
SDL_Rect Clipped(const SDL_Surface* surface, SDL_Rect rect) {
  const SDL_Rect all{0, 0, surface->w, surface->h};
  SDL_Rect inside{0, 0, 0, 0};
  if (!SDL_IntersectRect(&rect, &all, &inside)) return SDL_Rect{0, 0, 0, 0};
  return inside;
}

Area AreaOf(const SDL_Rect& rect) {
  return Area{rect.x, rect.y, rect.w, rect.h};
}

std::vector<SDL_Rect> Rects(const std::vector<Area>& areas) {
  std::vector<SDL_Rect> rects;
  rects.reserve(areas.size());
  for (const Area& a : areas) rects.push_back(SDL_Rect{a.x, a.y, a.w, a.h});
  return rects;
}

// Fills `rect` (inside the surface) with `pixel` for a clear. The whole
// 64-byte lines of each row take streaming stores, which neither wait for
// lines the display server has just read nor evict what is drawn next; the
// parts of lines at either end of a row take plain ones, since streaming a
// part of a line costs far more than the whole line. (SDL's fill streams from
// the first 16-byte boundary of each row to its last: where rows are not a
// whole number of lines long, 1366 pixels for one, most of its rows start and
// end in part of a line.)
void ClearFill(SDL_Surface* surface, const SDL_Rect& rect, Uint32 pixel) {
#if defined(__SSE2__)
  const __m128i four = _mm_set1_epi32(static_cast<int>(pixel));
  for (int y = rect.y; y < rect.y + rect.h; ++y) {
    Uint32* const start = Row(surface, y) + rect.x;
    Uint32* const end = start + rect.w;
    const auto at = [](Uint32* p) { return reinterpret_cast<std::uintptr_t>(p); };
    auto* lines = reinterpret_cast<Uint32*>((at(start) + 63) & ~std::uintptr_t{63});
    auto* linesEnd = reinterpret_cast<Uint32*>(at(end) & ~std::uintptr_t{63});
    if (lines >= linesEnd) {
      std::fill(start, end, pixel);
      continue;
    }
    std::fill(start, lines, pixel);
    for (Uint32* p = lines; p < linesEnd; p += 16) {
      _mm_stream_si128(reinterpret_cast<__m128i*>(p), four);
      _mm_stream_si128(reinterpret_cast<__m128i*>(p + 4), four);
      _mm_stream_si128(reinterpret_cast<__m128i*>(p + 8), four);
      _mm_stream_si128(reinterpret_cast<__m128i*>(p + 12), four);
    }
    std::fill(linesEnd, end, pixel);
  }
  _mm_sfence();
#else
  SDL_Rect area = rect;
  SDL_FillRect(surface, &area, pixel);
#endif
}

}  // namespace

SDL_Surface* SurfaceFromImage(const Image& image) {
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, image.width, image.height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) Die("cannot create a picture", SDL_GetError());
  for (int y = 0; y < image.height; ++y) {
    Uint32* row = Row(surface, y);
    for (int x = 0; x < image.width; ++x) {
      row[x] = image.argb[static_cast<size_t>(y * image.width + x)];
    }
  }
  SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_BLEND);
  return surface;
}

SdlCanvas::SdlCanvas(int width, int height, FontFile font)
    : text_(std::move(font)), canvas_(NewCanvas(width, height)) {
  ResetTiles(false);
}

SdlCanvas::SdlCanvas(SDL_Window* window, FontFile font) : text_(std::move(font)) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (!surface) Die("cannot draw in the window", SDL_GetError());
  if (surface->format->format == kCanvasFormat) {
    window_ = window;
    Adopt(surface);
  } else {
    canvas_ = NewCanvas(surface->w, surface->h);
  }
  ResetTiles(false);
}

void SdlCanvas::Adopt(SDL_Surface* surface) {
  canvas_ = surface;
  SDL_SetSurfaceBlendMode(canvas_, SDL_BLENDMODE_NONE);
  SDL_FillRect(canvas_, nullptr, SDL_MapRGB(canvas_->format, 0, 0, 0));
  clearPixel_ = SDL_MapRGB(canvas_->format, 0, 0, 0);
}

SdlCanvas::~SdlCanvas() {
  for (Picture& picture : pictures_) {
    SDL_FreeSurface(picture.surface);
    SDL_FreeSurface(picture.under);
  }
  if (!window_) SDL_FreeSurface(canvas_);
}

SDL_Surface* SdlCanvas::TakeDrawnSurface() {
  Lift();
  // Whoever holds the surface may write into it: nothing is known any more.
  ResetTiles(true);
  return canvas_;
}

void SdlCanvas::Resize(int width, int height) {
  if (width == canvas_->w && height == canvas_->h) return;
  Lift();
  if (!window_) {
    SDL_Surface* bigger = NewCanvas(width, height);
    SDL_BlitSurface(canvas_, nullptr, bigger, nullptr);
    SDL_FreeSurface(canvas_);
    canvas_ = bigger;
  } else {
    // SDL frees the old surface when it hands out the new one, so what was
    // drawn is copied aside first.
    SDL_Surface* kept = NewCanvas(canvas_->w, canvas_->h);
    SDL_BlitSurface(canvas_, nullptr, kept, nullptr);
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) Die("cannot draw in the window", SDL_GetError());
    if (surface->format->format == kCanvasFormat) {
      Adopt(surface);
    } else {
      window_ = nullptr;
      canvas_ = NewCanvas(surface->w, surface->h);
    }
    SDL_BlitSurface(kept, nullptr, canvas_, nullptr);
    SDL_FreeSurface(kept);
  }
  ResetTiles(true);
  dirty_ = true;
}

void SdlCanvas::Clear(Color color) {
  // The clear covers the laid pictures, and what lay under them with them.
  for (const Laid& laid : laid_) drawn_.Mark(AreaOf(laid.place));
  laid_.clear();
  dirty_ = true;
  const Uint32 pixel = SDL_MapRGB(canvas_->format, color.r, color.g, color.b);
  if (pixel != clearPixel_) {
    clearPixel_ = pixel;
    ClearFill(canvas_, SDL_Rect{0, 0, canvas_->w, canvas_->h}, clearPixel_);
    ResetTiles(false);
    return;
  }
  // Everywhere else the canvas holds this colour since the last clear.
  for (const SDL_Rect& area : Rects(drawn_.Covering(kMostAreas))) {
    ClearFill(canvas_, area, clearPixel_);
  }
  changed_.Add(drawn_);
  drawn_.SetAll(false);
}

TextExtent SdlCanvas::MeasureText(std::string_view utf8, double points) {
  return text_.Measure(utf8, points);
}

void SdlCanvas::DrawText(int x, int y, std::string_view utf8, double points, Color color) {
  if (utf8.empty()) return;
  const TextInk::Ink& ink = text_.InkOf(utf8, points);
  dirty_ = true;
  const SDL_Rect box{x + ink.left, y + ink.top, ink.width, ink.height};
  const SDL_Rect inside = Clipped(canvas_, box);
  if (inside.w == 0) return;
  Uncover(inside);
  text_.Blend(canvas_, ink, box, inside, color);
}

void SdlCanvas::FillRect(int x, int y, int width, int height, Color color) {
  dirty_ = true;
  const SDL_Rect inside = Clipped(canvas_, SDL_Rect{x, y, width, height});
  if (inside.w == 0) return;
  Uncover(inside);
  const Uint32 pixel = SDL_MapRGB(canvas_->format, color.r, color.g, color.b);
  if (inside.w * 4 >= kNarrowFillBytes) {
    SDL_Rect rect = inside;
    SDL_FillRect(canvas_, &rect, pixel);
    return;
  }
  // Lines: a few pixels in each of many rows.
  for (int j = inside.y; j < inside.y + inside.h; ++j) {
    std::fill_n(Row(canvas_, j) + inside.x, inside.w, pixel);
  }
}

void SdlCanvas::AddPicture(const Image& image) {
  SDL_Surface* surface = SurfaceFromImage(image);
  // An opaque picture blended gives exactly its own pixels: kept in the
  // canvas's format it is a plain copy.
  if (Opaque(image)) {
    SDL_Surface* copy = SDL_ConvertSurfaceFormat(surface, kCanvasFormat, 0);
    if (!copy) Die("cannot create a picture", SDL_GetError());
    SDL_FreeSurface(surface);
    surface = copy;
    for (int y = 0; y < surface->h; ++y) {
      Uint32* row = Row(surface, y);
      for (int x = 0; x < surface->w; ++x) row[x] |= 0xFF000000u;
    }
    SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_NONE);
  }
  SDL_Surface* under =
      SDL_CreateRGBSurfaceWithFormat(0, image.width, image.height, 32, kCanvasFormat);
  if (!under) Die("cannot create a picture", SDL_GetError());
  SDL_SetSurfaceBlendMode(under, SDL_BLENDMODE_NONE);
  pictures_.push_back(Picture{surface, under, SDL_Rect{0, 0, image.width, image.height}, false});
}

void SdlCanvas::PlacePicture(int id, int left, int top, bool visible) {
  Picture& picture = pictures_.at(static_cast<size_t>(id));
  if (picture.place.x == left && picture.place.y == top && picture.visible == visible) return;
  if (picture.visible) changed_.Mark(AreaOf(picture.place));
  picture.place.x = left;
  picture.place.y = top;
  picture.visible = visible;
  if (picture.visible) changed_.Mark(AreaOf(picture.place));
  dirty_ = true;
}

// Only for a canvas of its own: the window's own surface has its pictures
// laid over it by Present.
void SdlCanvas::Compose(SDL_Surface* target) const {
  SDL_BlitSurface(canvas_, nullptr, target, nullptr);
  for (const Picture& picture : pictures_) {
    if (!picture.visible) continue;
    SDL_Rect place = picture.place;
    SDL_BlitSurface(picture.surface, nullptr, target, &place);
  }
}

const SDL_Surface* SdlCanvas::WithPictures() {
  Lay();
  return canvas_;
}

SDL_Rect SdlCanvas::TakeChangedSpan() {
  Lay();
  SDL_Rect span{0, 0, 0, 0};
  for (const Area& area : changed_.Exact(true)) {
    const SDL_Rect rect{area.x, area.y, area.w, area.h};
    if (span.w == 0) {
      span = rect;
    } else {
      SDL_UnionRect(&span, &rect, &span);
    }
  }
  changed_.SetAll(false);
  return span;
}

std::vector<Area> SdlCanvas::TakeChangedAreas(std::size_t most) {
  Lay();
  std::vector<Area> areas = changed_.Covering(most);
  changed_.SetAll(false);
  return areas;
}

// Nothing is known of what the canvas holds beyond `drawn`, and all of it is
// to be shown again.
void SdlCanvas::ResetTiles(bool drawn) {
  drawn_.Reset(canvas_->w, canvas_->h, drawn);
  changed_.Reset(canvas_->w, canvas_->h, true);
}

// Before drawing into `rect` (inside the canvas): the true canvas comes back
// where a laid picture covers it, and the tiles note that something was drawn.
void SdlCanvas::Uncover(const SDL_Rect& rect) {
  for (const Laid& laid : laid_) {
    if (SDL_HasIntersection(&laid.place, &rect)) {
      Lift();
      break;
    }
  }
  drawn_.Mark(AreaOf(rect));
  changed_.Mark(AreaOf(rect));
}

void SdlCanvas::Lift() {
  for (auto it = laid_.rbegin(); it != laid_.rend(); ++it) {
    changed_.Mark(AreaOf(it->place));
    SDL_Rect place = it->place;
    if (it->saved) {
      SDL_BlitSurface(pictures_[it->picture].under, nullptr, canvas_, &place);
    } else {
      SDL_FillRect(canvas_, &place, clearPixel_);
    }
  }
  laid_.clear();
}

// Lays the visible pictures over the canvas, unless they lie there already.
// What a picture covers is put aside only where something was drawn since
// the last clear; elsewhere it is known to be the clear colour.
void SdlCanvas::Lay() {
  std::vector<size_t> wanted;
  for (size_t i = 0; i < pictures_.size(); ++i) {
    if (pictures_[i].visible && Clipped(canvas_, pictures_[i].place).w > 0) wanted.push_back(i);
  }
  const bool same = std::equal(
      wanted.begin(), wanted.end(), laid_.begin(), laid_.end(), [&](size_t i, const Laid& laid) {
        return laid.picture == i && SDL_RectEquals(&laid.place, &pictures_[i].place);
      });
  if (same) return;
  Lift();
  for (size_t i : wanted) {
    const Picture& picture = pictures_[i];
    const bool saved = drawn_.Any(AreaOf(picture.place));
    if (saved) {
      SDL_Rect from = picture.place;
      SDL_Rect to{0, 0, 0, 0};
      SDL_BlitSurface(canvas_, &from, picture.under, &to);
    }
    SDL_Rect place = picture.place;
    SDL_BlitSurface(picture.surface, nullptr, canvas_, &place);
    changed_.Mark(AreaOf(picture.place));
    laid_.push_back(Laid{i, picture.place, saved});
  }
}

// `area` of the canvas with the pictures over it, into the same place of
// `target` (a canvas of its own only).
void SdlCanvas::ComposeArea(SDL_Surface* target, const SDL_Rect& area) const {
  SDL_Rect from = area, to = area;
  SDL_BlitSurface(canvas_, &from, target, &to);
  for (const Picture& picture : pictures_) {
    SDL_Rect part{0, 0, 0, 0};
    if (!picture.visible || !SDL_IntersectRect(&picture.place, &area, &part)) continue;
    SDL_Rect inside{part.x - picture.place.x, part.y - picture.place.y, part.w, part.h};
    SDL_BlitSurface(picture.surface, &inside, target, &part);
  }
}

// Sends `areas` of `surface` to `window`, or all of it where the window shows
// something else (another surface, another window, or nothing it kept).
void SdlCanvas::Update(SDL_Window* window, SDL_Surface* surface, bool whole,
                       const std::vector<SDL_Rect>& areas) {
  const int result =
      whole ? SDL_UpdateWindowSurface(window)
            : SDL_UpdateWindowSurfaceRects(window, areas.data(), static_cast<int>(areas.size()));
  if (result != 0) Die("cannot show the window", SDL_GetError());
  shown_ = Shown{window, surface, surface->w, surface->h};
  changed_.SetAll(false);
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
  if (!window_ || window != window_) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) Die("cannot draw in the window", SDL_GetError());
    if (!sameAsShown(surface)) {
      Compose(surface);
      Update(window, surface, true, {});
      return;
    }
    const std::vector<SDL_Rect> areas = Rects(changed_.Covering(kMostAreas));
    if (areas.empty()) return;
    for (const SDL_Rect& area : areas) ComposeArea(surface, area);
    Update(window, surface, false, areas);
    return;
  }
  // Only a size change replaces the window's surface, and Resize has seen to
  // that; should SDL replace it anyway, what was drawn is gone with it.
  if (SDL_Surface* surface = SDL_GetWindowSurface(window_); surface != canvas_) {
    if (!surface) Die("cannot draw in the window", SDL_GetError());
    laid_.clear();
    Adopt(surface);
    ResetTiles(false);
  }
  Lay();
  if (!sameAsShown(canvas_)) {
    Update(window_, canvas_, true, {});
    return;
  }
  const std::vector<SDL_Rect> areas = Rects(changed_.Covering(kMostAreas));
  if (!areas.empty()) Update(window_, canvas_, false, areas);
}

}  // namespace forms::sdl

// The pixel canvas: its memory, the pictures laid and lifted, and the partial
// clear, with the book of what was drawn and what changed.
#include "forms/pixels/canvas.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "forms/fatal.h"
#include "forms/pixels/text_ink.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace forms {
namespace {

// Fills narrower than this many bytes a row (the lines) are plain stores;
// streaming stores pay only for wide ones.
constexpr int kNarrowFillBytes = 256;

bool Opaque(const Image& image) {
  return std::all_of(image.argb.begin(), image.argb.end(),
                     [](std::uint32_t p) { return (p >> 24) == 0xFF; });
}

Area All(const PixelRows& rows) {
  return Area{0, 0, rows.width, rows.height};
}

// Fills `area` (inside the memory) with `pixel`. The whole 64-byte lines of
// each row take streaming stores, which neither wait for lines the display
// server has just read nor evict what is drawn next; the parts of lines at
// either end of a row take plain ones, since streaming a part of a line costs
// far more than the whole line. (SDL's fill streams from the first 16-byte
// boundary of each row to its last: where rows are not a whole number of
// lines long, 1366 pixels for one, most of its rows start and end in part of
// a line.) Where the pixels beside `area` may take `pixel` too (a clear),
// each row widens to whole lines within the memory's row: a part of a line
// that was streamed before is first read back from memory, once a row at
// either end.
void StreamFill(const PixelRows& rows, const Area& area, std::uint32_t pixel, bool widen = false) {
#if defined(__SSE2__)
  const __m128i four = _mm_set1_epi32(static_cast<int>(pixel));
  const auto at = [](std::uint32_t* p) { return reinterpret_cast<std::uintptr_t>(p); };
  for (int y = area.y; y < area.y + area.h; ++y) {
    std::uint32_t* start = rows.Row(y) + area.x;
    std::uint32_t* end = start + area.w;
    if (widen) {
      start =
          std::max(rows.Row(y), reinterpret_cast<std::uint32_t*>(at(start) & ~std::uintptr_t{63}));
      end = std::min(rows.Row(y) + rows.width,
                     reinterpret_cast<std::uint32_t*>((at(end) + 63) & ~std::uintptr_t{63}));
    }
    auto* lines = reinterpret_cast<std::uint32_t*>((at(start) + 63) & ~std::uintptr_t{63});
    auto* linesEnd = reinterpret_cast<std::uint32_t*>(at(end) & ~std::uintptr_t{63});
    if (lines >= linesEnd) {
      std::fill(start, end, pixel);
      continue;
    }
    std::fill(start, lines, pixel);
    for (std::uint32_t* p = lines; p < linesEnd; p += 16) {
      _mm_stream_si128(reinterpret_cast<__m128i*>(p), four);
      _mm_stream_si128(reinterpret_cast<__m128i*>(p + 4), four);
      _mm_stream_si128(reinterpret_cast<__m128i*>(p + 8), four);
      _mm_stream_si128(reinterpret_cast<__m128i*>(p + 12), four);
    }
    std::fill(linesEnd, end, pixel);
  }
  _mm_sfence();
#else
  (void)widen;
  for (int y = area.y; y < area.y + area.h; ++y) {
    std::fill_n(rows.Row(y) + area.x, area.w, pixel);
  }
#endif
}

// Fills `area` (inside the memory): a few pixels in each of many rows (the
// lines) with plain stores, wider rows streamed.
void Fill(const PixelRows& rows, const Area& area, std::uint32_t pixel) {
  if (area.w * 4 >= kNarrowFillBytes) {
    StreamFill(rows, area, pixel);
    return;
  }
  for (int y = area.y; y < area.y + area.h; ++y) std::fill_n(rows.Row(y) + area.x, area.w, pixel);
}

// Copies `area` of `from` to the same size at (`x`, `y`) of `to`.
void Copy(const PixelRows& from, const Area& area, const PixelRows& to, int x, int y) {
  for (int j = 0; j < area.h; ++j) {
    std::memcpy(to.Row(y + j) + x, from.Row(area.y + j) + area.x,
                static_cast<std::size_t>(area.w) * sizeof(std::uint32_t));
  }
}

// Pixels held in a vector, `width` to a row, as rows.
PixelRows RowsOver(std::vector<std::uint32_t>& pixels, int width, int height) {
  return PixelRows{
      pixels.data(), width, height,
      static_cast<std::ptrdiff_t>(width) * static_cast<std::ptrdiff_t>(sizeof(std::uint32_t))};
}

}  // namespace

PixelCanvas::PixelCanvas(int width, int height, fonts::FontFile font)
    : text_(std::make_unique<TextInk>(std::move(font))) {
  // Every mark holds exactly the pixels drawn.
  book_.CutToDrawn();
  MoveToOwnMemory(width, height);
  book_.ResetBlack(rows_.width, rows_.height);
}

PixelCanvas::PixelCanvas(const PixelRows& memory, fonts::FontFile font)
    : text_(std::make_unique<TextInk>(std::move(font))) {
  book_.CutToDrawn();
  AttachBlank(memory);
}

PixelCanvas::~PixelCanvas() {
  for (Picture& picture : pictures_) SDL_FreeSurface(picture.blended);
}

void PixelCanvas::MoveToOwnMemory(int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  std::vector<std::uint32_t> memory(static_cast<std::size_t>(width) *
                                    static_cast<std::size_t>(height));
  const PixelRows rows = RowsOver(memory, width, height);
  if (rows_.pixels) {
    const Area kept = Intersection(All(rows_), All(rows));
    Copy(rows_, kept, rows, 0, 0);
  }
  own_ = std::move(memory);
  rows_ = rows;
}

void PixelCanvas::MoveTo(const PixelRows& memory, bool keep) {
  const Area kept = keep && rows_.pixels ? Intersection(All(rows_), All(memory)) : Area{};
  if (!kept.Empty()) Copy(rows_, kept, memory, 0, 0);
  // Black around what was kept (a memory's owner may hand it over unwritten).
  const Area right{kept.w, 0, memory.width - kept.w, kept.h};
  const Area below{0, kept.h, memory.width, memory.height - kept.h};
  for (const Area& area : {right, below}) {
    if (!area.Empty()) StreamFill(memory, area, 0);
  }
  own_.clear();
  own_.shrink_to_fit();
  rows_ = memory;
}

void PixelCanvas::Resize(int width, int height) {
  if (OwnsMemory() && width == rows_.width && height == rows_.height) return;
  Lift();
  MoveToOwnMemory(width, height);
  book_.Reset(rows_.width, rows_.height, true);
}

void PixelCanvas::Attach(const PixelRows& memory) {
  Lift();
  MoveTo(memory, true);
  book_.Reset(rows_.width, rows_.height, true);
}

void PixelCanvas::AttachBlank(const PixelRows& memory) {
  laid_.clear();
  MoveTo(memory, false);
  book_.ResetBlack(rows_.width, rows_.height);
}

void PixelCanvas::Detach() {
  if (OwnsMemory()) return;
  Lift();
  MoveToOwnMemory(rows_.width, rows_.height);
  book_.Reset(rows_.width, rows_.height, true);
}

const PixelRows& PixelCanvas::TakeDrawn() {
  Lift();
  // Whoever holds the memory may write into it: nothing is known any more.
  book_.Unknown();
  return rows_;
}

void PixelCanvas::Clear(Color color) {
  // The clear covers the laid pictures, and what lay under them with them.
  for (const Laid& laid : laid_) book_.Drawn(laid.place);
  laid_.clear();
  for (const Area& area : book_.Clear(CanvasPixel(color.r, color.g, color.b))) {
    StreamFill(rows_, area, book_.ClearPixel(), true);
  }
}

TextExtent PixelCanvas::MeasureText(std::string_view utf8, double points) {
  return text_->Measure(utf8, points);
}

void PixelCanvas::DrawText(int x, int y, std::string_view utf8, double points, Color color) {
  if (utf8.empty()) return;
  const TextInk::Ink& ink = text_->InkOf(utf8, points);
  book_.Touch();
  const Area box{x + ink.left, y + ink.top, ink.width, ink.height};
  const Area inside = Intersection(box, All(rows_));
  if (inside.Empty()) return;
  Uncover(inside);
  text_->Blend(rows_, ink, box, inside, color);
}

void PixelCanvas::FillRect(int x, int y, int width, int height, Color color) {
  book_.Touch();
  const Area inside = Intersection(Area{x, y, width, height}, All(rows_));
  if (inside.Empty()) return;
  Uncover(inside);
  Fill(rows_, inside, CanvasPixel(color.r, color.g, color.b));
}

void PixelCanvas::AddPicture(const Image& image) {
  Picture picture;
  picture.image = image;
  if (!Opaque(image)) {
    // SDL's own blend, as the text's.
    picture.blended =
        SDL_CreateRGBSurfaceWithFormat(0, image.width, image.height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!picture.blended)
      Die("cannot create a picture", "%s failed: %s", "SDL_CreateRGBSurfaceWithFormat",
          SDL_GetError());
    for (int y = 0; y < image.height; ++y) {
      std::memcpy(
          Row(picture.blended, y),
          image.argb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width),
          static_cast<std::size_t>(image.width) * sizeof(std::uint32_t));
    }
    SDL_SetSurfaceBlendMode(picture.blended, SDL_BLENDMODE_BLEND);
  }
  // An opaque picture blended gives exactly its own pixels, the top byte
  // included: it is a plain copy.
  picture.under.resize(image.argb.size());
  pictures_.push_back(std::move(picture));
  book_.AddPicture(image.width, image.height);
}

void PixelCanvas::PlacePicture(int id, int left, int top, bool visible) {
  book_.PlacePicture(id, left, top, visible);
}

const PixelRows& PixelCanvas::WithPictures() {
  Lay();
  return rows_;
}

Area PixelCanvas::TakeChangedSpan() {
  Lay();
  return book_.TakeChangedSpan();
}

// Before drawing into `area` (inside the canvas): the true canvas comes back
// where a laid picture covers it, and the book notes that something was drawn.
void PixelCanvas::Uncover(const Area& area) {
  for (const Laid& laid : laid_) {
    if (!Intersection(laid.place, area).Empty()) {
      Lift();
      break;
    }
  }
  book_.Drawn(area);
}

void PixelCanvas::Lift() {
  for (auto it = laid_.rbegin(); it != laid_.rend(); ++it) {
    book_.Changed(it->place);
    const Area inside = Intersection(it->place, All(rows_));
    if (it->saved) {
      Picture& picture = pictures_[it->picture];
      const PixelRows under = RowsOver(picture.under, picture.image.width, picture.image.height);
      Copy(under, Area{inside.x - it->place.x, inside.y - it->place.y, inside.w, inside.h}, rows_,
           inside.x, inside.y);
    } else {
      Fill(rows_, inside, book_.ClearPixel());
    }
  }
  laid_.clear();
}

// Lays the visible pictures over the canvas, unless they lie there already.
// What a picture covers is put aside only where something was drawn since
// the last clear; elsewhere it is known to be the clear colour.
void PixelCanvas::Lay() {
  const std::vector<SurfaceBook::Picture>& places = book_.Pictures();
  std::vector<std::size_t> wanted;
  for (std::size_t i = 0; i < places.size(); ++i) {
    if (places[i].visible && !Intersection(places[i].place, All(rows_)).Empty()) {
      wanted.push_back(i);
    }
  }
  const bool same = std::equal(wanted.begin(), wanted.end(), laid_.begin(), laid_.end(),
                               [&](std::size_t i, const Laid& laid) {
                                 return laid.picture == i && laid.place == places[i].place;
                               });
  if (same) return;
  Lift();
  for (const std::size_t i : wanted) {
    Picture& picture = pictures_[i];
    const Area place = places[i].place;
    const Area inside = Intersection(place, All(rows_));
    const bool saved = book_.DrawnTiles().Any(place);
    if (saved) {
      const PixelRows under = RowsOver(picture.under, picture.image.width, picture.image.height);
      Copy(rows_, inside, under, inside.x - place.x, inside.y - place.y);
    }
    LayPicture(picture, place);
    book_.Changed(place);
    laid_.push_back(Laid{i, place, saved});
  }
}

void PixelCanvas::LayPicture(const Picture& picture, const Area& place) {
  if (picture.blended) {
    SDL_Surface* target = SurfaceOver(rows_);
    SDL_Rect at{place.x, place.y, place.w, place.h};
    SDL_BlitSurface(picture.blended, nullptr, target, &at);
    SDL_FreeSurface(target);
    return;
  }
  const Area inside = Intersection(place, All(rows_));
  PixelRows image{const_cast<std::uint32_t*>(picture.image.argb.data()), picture.image.width,
                  picture.image.height,
                  static_cast<std::ptrdiff_t>(picture.image.width) *
                      static_cast<std::ptrdiff_t>(sizeof(std::uint32_t))};
  Copy(image, Area{inside.x - place.x, inside.y - place.y, inside.w, inside.h}, rows_, inside.x,
       inside.y);
}

}  // namespace forms

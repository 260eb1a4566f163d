// Drawing on the canvas with SDL2 and SDL2_ttf.
//
// What is drawn is exactly what SDL2_ttf's blended text blitted by SDL gives;
// the work is kept small around that. Each text is rendered once per size
// and kept as coverage; the window's own surface is the canvas on X11, so
// presenting copies nothing here; the pictures stay laid over the canvas
// after a present until something needs what lies under them; and a clear or
// a present touches only the tiles that hold something or changed.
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

// The canvas's pixel format: text is blended into exactly this format, so a
// window surface in any other one gets a canvas of its own.
constexpr Uint32 kCanvasFormat = SDL_PIXELFORMAT_RGB888;

// Rendered texts kept per size before that size's cache starts afresh. The
// screens print a few hundred distinct texts; this only bounds a caller that
// prints ever new ones.
constexpr size_t kInkBytesPerSize = 8u << 20;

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

// Decodes one code point of UTF-8 at `i`, moving past it; malformed bytes
// count as one replacement character each.
Uint32 NextCodePoint(std::string_view s, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  size_t extra = 0;
  Uint32 cp = 0;
  if (lead < 0x80) {
    ++i;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    cp = lead & 0x1Fu;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    cp = lead & 0x0Fu;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    cp = lead & 0x07u;
  } else {
    ++i;
    return 0xFFFD;
  }
  for (size_t k = 1; k <= extra; ++k) {
    if (i + k >= s.size() || (byte(i + k) & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (byte(i + k) & 0x3Fu);
  }
  i += extra + 1;
  return cp;
}

bool Opaque(const Image& image) {
  return std::all_of(image.argb.begin(), image.argb.end(),
                     [](std::uint32_t p) { return (p >> 24) == 0xFF; });
}

Uint32* Row(SDL_Surface* surface, int y) {
  return reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch);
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

// One text pixel over one canvas pixel, exactly as SDL's blitter for ARGB8888
// onto RGB888 blends it (all 32 bits, the unused byte too): alpha 0 keeps the
// canvas, 255 takes the text pixel whole, and in between every byte is
// (src * a >> 8) + (dst * (255 - a) >> 8), with 255 for a in the unused byte.
Uint32 BlendPixel(Uint32 src, Uint32 dst) {
  const Uint32 a = src >> 24;
  if (a == 0) return dst;
  if (a == 255) return src;
  Uint32 out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const Uint32 s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
    out |= ((((s * (shift == 24 ? 255 : a)) >> 8) + ((d * (255 - a)) >> 8)) & 0xFF) << shift;
  }
  return out;
}

// A row of `width` pixels of colour `rgb` with coverage `alpha` blended over
// `dst` as BlendPixel does it; four at a time where SSE2 is there, without a
// branch on the coverage of each.
void BlendRow(Uint32* dst, const Uint8* alpha, int width, Uint32 rgb) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i rgb32 = _mm_set1_epi32(static_cast<int>(rgb));
  const __m128i rgb16 = _mm_unpacklo_epi8(rgb32, zero);
  const __m128i top16 = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
  const __m128i low16 = _mm_set1_epi16(255);
  const __m128i top32 = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i ones = _mm_set1_epi32(-1);
  const auto mix = [&](__m128i a16, __m128i d16) {
    const __m128i s16 = _mm_or_si128(rgb16, _mm_and_si128(a16, top16));
    const __m128i forSrc = _mm_or_si128(a16, top16);
    const __m128i forDst = _mm_xor_si128(a16, low16);
    return _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(s16, forSrc), 8),
                         _mm_srli_epi16(_mm_mullo_epi16(d16, forDst), 8));
  };
  for (; i + 4 <= width; i += 4) {
    int four;
    std::memcpy(&four, alpha + i, 4);
    if (four == 0) continue;
    // Each lane holds its pixel's coverage in all four bytes.
    __m128i a = _mm_cvtsi32_si128(four);
    a = _mm_unpacklo_epi8(a, a);
    a = _mm_unpacklo_epi16(a, a);
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    const __m128i src = _mm_or_si128(_mm_and_si128(a, top32), rgb32);
    const __m128i mixed =
        _mm_packus_epi16(mix(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(d, zero)),
                         mix(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(d, zero)));
    const __m128i none = _mm_cmpeq_epi32(a, zero);
    const __m128i full = _mm_cmpeq_epi32(a, ones);
    const __m128i out =
        _mm_or_si128(_mm_andnot_si128(_mm_or_si128(none, full), mixed),
                     _mm_or_si128(_mm_and_si128(none, d), _mm_and_si128(full, src)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), out);
  }
#endif
  for (; i < width; ++i) {
    if (alpha[i]) dst[i] = BlendPixel((Uint32{alpha[i]} << 24) | rgb, dst[i]);
  }
}

// Whether BlendRow gives what SDL's own blitter gives on this machine, for
// every coverage over a spread of canvas pixels. Where it does not (another
// SDL, another processor), text goes through SDL's blitter instead.
bool BlendRowMatchesSdl() {
  constexpr int kWidth = 256, kHeight = 24;
  SDL_Surface* src =
      SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Surface* ours = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, kCanvasFormat);
  SDL_Surface* sdls = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, kCanvasFormat);
  bool same = src && ours && sdls;
  const Uint32 colours[] = {0xFFFFFF, 0xE1F0FF, 0x404040, 0x1F7FE3};
  std::vector<Uint8> alpha(kWidth);
  for (Uint32 rgb : colours) {
    if (!same) break;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        alpha[static_cast<size_t>(x)] = static_cast<Uint8>(x * 97 + y);  // all 256 in each row
        Row(src, y)[x] = (Uint32{alpha[static_cast<size_t>(x)]} << 24) | rgb;
        Row(ours, y)[x] = Row(sdls, y)[x] = static_cast<Uint32>(y * 0x0B1D2E4Fu + x * 0x01030507u);
      }
      BlendRow(Row(ours, y), alpha.data(), kWidth, rgb);
    }
    SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_BLEND);
    SDL_BlitSurface(src, nullptr, sdls, nullptr);
    for (int y = 0; y < kHeight && same; ++y) {
      same = std::memcmp(Row(ours, y), Row(sdls, y), kWidth * sizeof(Uint32)) == 0;
    }
  }
  SDL_FreeSurface(src);
  SDL_FreeSurface(ours);
  SDL_FreeSurface(sdls);
  return same;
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
    : fontFile_(std::move(font)), canvas_(NewCanvas(width, height)) {
  Start();
}

SdlCanvas::SdlCanvas(SDL_Window* window, FontFile font) : fontFile_(std::move(font)) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (!surface) Die("cannot draw in the window", SDL_GetError());
  if (surface->format->format == kCanvasFormat) {
    window_ = window;
    Adopt(surface);
  } else {
    canvas_ = NewCanvas(surface->w, surface->h);
  }
  Start();
}

void SdlCanvas::Start() {
  if (!TTF_WasInit() && TTF_Init() != 0) Die("cannot start the text renderer", TTF_GetError());
  ownBlend_ = BlendRowMatchesSdl();
  ResetTiles(false);
}

void SdlCanvas::Adopt(SDL_Surface* surface) {
  canvas_ = surface;
  SDL_SetSurfaceBlendMode(canvas_, SDL_BLENDMODE_NONE);
  SDL_FillRect(canvas_, nullptr, SDL_MapRGB(canvas_->format, 0, 0, 0));
  clearPixel_ = SDL_MapRGB(canvas_->format, 0, 0, 0);
}

SdlCanvas::~SdlCanvas() {
  for (auto& [points, face] : faces_) TTF_CloseFont(face.font);
  for (Picture& picture : pictures_) {
    SDL_FreeSurface(picture.surface);
    SDL_FreeSurface(picture.under);
  }
  SDL_FreeSurface(glyphs_);
  if (!window_) SDL_FreeSurface(canvas_);
}

SDL_Surface* SdlCanvas::Surface() {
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

SdlCanvas::Face& SdlCanvas::FaceAt(double points) {
  if (lastFace_ && points == lastPoints_) return *lastFace_;
  auto it = faces_.find(points);
  if (it == faces_.end()) {
    TTF_Font* font = OpenFace(fontFile_, points);
    if (!font) Die(("cannot open the font " + fontFile_.path).c_str(), TTF_GetError());
    it = faces_.emplace(points, Face{}).first;
    it->second.font = font;
  }
  lastPoints_ = points;
  lastFace_ = &it->second;
  return *lastFace_;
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
  Face& face = FaceAt(points);
  if (auto it = face.extents.find(utf8); it != face.extents.end()) return it->second;
  double width = 0;
  for (size_t i = 0; i < utf8.size();) {
    const Uint32 cp = NextCodePoint(utf8, i);
    int advance = 0;
    // A width left short would lay the screen out wrong without a word.
    if (TTF_GlyphMetrics32(face.font, cp, nullptr, nullptr, nullptr, nullptr, &advance) != 0) {
      Die(("cannot measure the text \"" + std::string(utf8) + "\"").c_str(), TTF_GetError());
    }
    width += advance;
  }
  const TextExtent extent{width, static_cast<double>(TTF_FontHeight(face.font))};
  face.extents.emplace(std::string(utf8), extent);
  return extent;
}

// SDL2_ttf's blended text is the fore colour everywhere, with the glyphs'
// coverage as alpha, whatever the colour: one rendering in white serves every
// colour, and the pixels it leaves transparent blend to nothing.
const SdlCanvas::Ink& SdlCanvas::InkOf(Face& face, std::string_view utf8) {
  if (auto it = face.inks.find(utf8); it != face.inks.end()) return it->second;
  Ink ink;
  const std::string text(utf8);
  SDL_Surface* white =
      TTF_RenderUTF8_Blended(face.font, text.c_str(), SDL_Color{255, 255, 255, 255});
  // A text left out would show a screen with a hole in it as if all were well.
  if (!white) Die(("cannot draw the text \"" + text + "\"").c_str(), TTF_GetError());
  int left = white->w, top = white->h, right = -1, bottom = -1;
  for (int y = 0; y < white->h; ++y) {
    const Uint32* row = Row(white, y);
    for (int x = 0; x < white->w; ++x) {
      if (row[x] >> 24) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  }
  if (right >= 0) {
    ink.left = left;
    ink.top = top;
    ink.width = right - left + 1;
    ink.height = bottom - top + 1;
    ink.alpha.reserve(static_cast<size_t>(ink.width) * static_cast<size_t>(ink.height));
    for (int y = top; y <= bottom; ++y) {
      const Uint32* row = Row(white, y);
      for (int x = left; x <= right; ++x) ink.alpha.push_back(static_cast<Uint8>(row[x] >> 24));
    }
  }
  SDL_FreeSurface(white);
  if (face.inkBytes + ink.alpha.size() > kInkBytesPerSize) {
    face.inks.clear();
    face.inkBytes = 0;
  }
  face.inkBytes += ink.alpha.size();
  return face.inks.emplace(text, std::move(ink)).first->second;
}

void SdlCanvas::DrawText(int x, int y, std::string_view utf8, double points, Color color) {
  if (utf8.empty()) return;
  const Ink& ink = InkOf(FaceAt(points), utf8);
  dirty_ = true;
  const SDL_Rect box{x + ink.left, y + ink.top, ink.width, ink.height};
  const SDL_Rect inside = Clipped(canvas_, box);
  if (inside.w == 0) return;
  Uncover(inside);
  const Uint32 rgb = (Uint32{color.r} << 16) | (Uint32{color.g} << 8) | Uint32{color.b};
  if (ownBlend_) {
    for (int j = inside.y; j < inside.y + inside.h; ++j) {
      const size_t at = static_cast<size_t>(j - box.y) * static_cast<size_t>(box.w) +
                        static_cast<size_t>(inside.x - box.x);
      BlendRow(Row(canvas_, j) + inside.x, ink.alpha.data() + at, inside.w, rgb);
    }
    return;
  }
  if (!glyphs_ || glyphs_->w < ink.width || glyphs_->h < ink.height) {
    const int w = std::max(ink.width, glyphs_ ? glyphs_->w : 0);
    const int h = std::max(ink.height, glyphs_ ? glyphs_->h : 0);
    SDL_FreeSurface(glyphs_);
    glyphs_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!glyphs_) Die("cannot create the text surface", SDL_GetError());
    SDL_SetSurfaceBlendMode(glyphs_, SDL_BLENDMODE_BLEND);
  }
  // The very pixels SDL2_ttf would render in this colour, for SDL to blend.
  const Uint8* alpha = ink.alpha.data();
  for (int j = 0; j < ink.height; ++j) {
    Uint32* row = Row(glyphs_, j);
    for (int i = 0; i < ink.width; ++i) row[i] = (Uint32{alpha[i]} << 24) | rgb;
    alpha += ink.width;
  }
  SDL_Rect from{0, 0, ink.width, ink.height};
  SDL_Rect place = box;
  SDL_BlitSurface(glyphs_, &from, canvas_, &place);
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

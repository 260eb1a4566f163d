// Text on the canvas: UTF-8 to code points, SDL2_ttf's rendering kept as
// coverage per size, and the coverage blended in SDL's own arithmetic, four
// pixels at a time where SSE2 is there, once a check at start-up has shown
// that it gives exactly what SDL's blitter gives.
#include "forms/pixels/text_ink.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "forms/fatal.h"
#include "forms/fonts/open_face.h"
#include "forms/utf8.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace forms {
namespace {

// Rendered texts kept per size before that size's cache starts afresh. The
// screens print a few hundred distinct texts; this only bounds a caller that
// prints ever new ones.
constexpr size_t kInkBytesPerSize = 8u << 20;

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

// Asks for the `width` pixels at `row`, to be read soon. Text is mostly
// drawn where a clear has just been, whose streaming stores leave the canvas
// in memory rather than in the cache: the next row of a text is fetched
// while this one is blended (a third less time a pixel on this machine).
void Prefetch(const Uint32* row, int width) {
#if defined(__SSE2__)
  const char* at = reinterpret_cast<const char*>(row);
  const char* const end = at + static_cast<size_t>(width) * sizeof(Uint32);
  for (; at < end; at += 64) _mm_prefetch(at, _MM_HINT_T0);
  _mm_prefetch(end - 1, _MM_HINT_T0);
#else
  (void)row;
  (void)width;
#endif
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

TextInk::TextInk(fonts::FontFile font) : fontFile_(std::move(font)) {
  if (!TTF_WasInit() && TTF_Init() != 0)
    Die("cannot start the text renderer", "%s failed: %s", "TTF_Init", TTF_GetError());
  ownBlend_ = BlendRowMatchesSdl();
}

TextInk::~TextInk() {
  for (auto& [points, face] : faces_) TTF_CloseFont(face.font);
  SDL_FreeSurface(glyphs_);
}

TextInk::Face& TextInk::FaceAt(double points) {
  if (lastFace_ && points == lastPoints_) return *lastFace_;
  auto it = faces_.find(points);
  if (it == faces_.end()) {
    TTF_Font* font = fonts::OpenFace(fontFile_, points);
    if (!font)
      Die("cannot open the font", "SDL2_ttf cannot open %s: %s", fontFile_.path, TTF_GetError());
    it = faces_.emplace(points, Face{}).first;
    it->second.font = font;
  }
  lastPoints_ = points;
  lastFace_ = &it->second;
  return *lastFace_;
}

TextExtent TextInk::Measure(std::string_view utf8, double points) {
  Face& face = FaceAt(points);
  if (auto it = face.extents.find(utf8); it != face.extents.end()) return it->second;
  double width = 0;
  for (size_t i = 0; i < utf8.size();) {
    const Uint32 cp = NextCodePoint(utf8, i);
    int advance = 0;
    // A width left short would lay the screen out wrong without a word.
    if (TTF_GlyphMetrics32(face.font, cp, nullptr, nullptr, nullptr, nullptr, &advance) != 0) {
      Die("cannot measure a text", "SDL2_ttf cannot measure \"%s\": %s", utf8, TTF_GetError());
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
const TextInk::Ink& TextInk::InkOf(std::string_view utf8, double points) {
  Face& face = FaceAt(points);
  if (auto it = face.inks.find(utf8); it != face.inks.end()) return it->second;
  Ink ink;
  const std::string text(utf8);
  SDL_Surface* white =
      TTF_RenderUTF8_Blended(face.font, text.c_str(), SDL_Color{255, 255, 255, 255});
  // A text left out would show a screen with a hole in it as if all were well.
  if (!white) Die("cannot draw a text", "SDL2_ttf cannot draw \"%s\": %s", text, TTF_GetError());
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

void TextInk::Blend(const PixelRows& canvas, const Ink& ink, const Area& box, const Area& inside,
                    Color color) {
  const Uint32 rgb = CanvasPixel(color.r, color.g, color.b);
  if (ownBlend_) {
    for (int j = inside.y; j < inside.y + inside.h; ++j) {
      if (j + 1 < inside.y + inside.h) Prefetch(canvas.Row(j + 1) + inside.x, inside.w);
      const size_t at = static_cast<size_t>(j - box.y) * static_cast<size_t>(box.w) +
                        static_cast<size_t>(inside.x - box.x);
      BlendRow(canvas.Row(j) + inside.x, ink.alpha.data() + at, inside.w, rgb);
    }
    return;
  }
  if (!glyphs_ || glyphs_->w < ink.width || glyphs_->h < ink.height) {
    const int w = std::max(ink.width, glyphs_ ? glyphs_->w : 0);
    const int h = std::max(ink.height, glyphs_ ? glyphs_->h : 0);
    SDL_FreeSurface(glyphs_);
    glyphs_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!glyphs_)
      Die("cannot create the text surface", "%s failed: %s", "SDL_CreateRGBSurfaceWithFormat",
          SDL_GetError());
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
  SDL_Rect place{box.x, box.y, box.w, box.h};
  SDL_Surface* target = SurfaceOver(canvas);
  SDL_BlitSurface(glyphs_, &from, target, &place);
  SDL_FreeSurface(target);
}

}  // namespace forms

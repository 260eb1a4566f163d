// Drawing on the off-screen canvas with SDL2 and SDL2_ttf.
#include "forms/sdl/sdl_canvas.h"

#include <cmath>
#include <string>

#include "forms/fatal.h"

namespace forms::sdl {
namespace {

// SDL2_ttf takes whole points; at a quarter of the pixel density a size in
// quarter points is exact (8.25 pt -> 33 at 24 dpi -> 11 px).
constexpr int kQuarterPointDpi = 24;

SDL_Surface* NewCanvas(int width, int height) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(
      0, width < 1 ? 1 : width, height < 1 ? 1 : height, 32, SDL_PIXELFORMAT_RGB888);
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

}  // namespace

SDL_Surface* SurfaceFromImage(const Image& image) {
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, image.width, image.height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) Die("cannot create a picture", SDL_GetError());
  for (int y = 0; y < image.height; ++y) {
    auto* row =
        reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch);
    for (int x = 0; x < image.width; ++x) {
      row[x] = image.argb[static_cast<size_t>(y * image.width + x)];
    }
  }
  SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_BLEND);
  return surface;
}

SdlCanvas::SdlCanvas(int width, int height, FontFile font)
    : fontFile_(std::move(font)), canvas_(NewCanvas(width, height)) {
  if (!TTF_WasInit() && TTF_Init() != 0) Die("cannot start the text renderer", TTF_GetError());
}

SdlCanvas::~SdlCanvas() {
  for (auto& [points, font] : fonts_) TTF_CloseFont(font);
  for (Picture& picture : pictures_) SDL_FreeSurface(picture.surface);
  SDL_FreeSurface(canvas_);
}

void SdlCanvas::Resize(int width, int height) {
  if (width == canvas_->w && height == canvas_->h) return;
  SDL_Surface* bigger = NewCanvas(width, height);
  SDL_BlitSurface(canvas_, nullptr, bigger, nullptr);
  SDL_FreeSurface(canvas_);
  canvas_ = bigger;
  dirty_ = true;
}

TTF_Font* SdlCanvas::FontAt(double points) {
  if (auto it = fonts_.find(points); it != fonts_.end()) return it->second;
  const int quarterPoints = static_cast<int>(std::lround(points * 4));
  TTF_Font* font =
      TTF_OpenFontIndexDPI(fontFile_.path.c_str(), quarterPoints < 1 ? 1 : quarterPoints,
                           fontFile_.index, kQuarterPointDpi, kQuarterPointDpi);
  if (!font) Die(("cannot open the font " + fontFile_.path).c_str(), TTF_GetError());
  // Layout adds advances; kerning would move glyphs away from that sum.
  TTF_SetFontKerning(font, 0);
  fonts_.emplace(points, font);
  return font;
}

void SdlCanvas::Clear(Color color) {
  SDL_FillRect(canvas_, nullptr, SDL_MapRGB(canvas_->format, color.r, color.g, color.b));
  dirty_ = true;
}

TextExtent SdlCanvas::MeasureText(std::string_view utf8, double points) {
  TTF_Font* font = FontAt(points);
  double width = 0;
  for (size_t i = 0; i < utf8.size();) {
    const Uint32 cp = NextCodePoint(utf8, i);
    int advance = 0;
    if (TTF_GlyphMetrics32(font, cp, nullptr, nullptr, nullptr, nullptr, &advance) == 0) {
      width += advance;
    }
  }
  return {width, static_cast<double>(TTF_FontHeight(font))};
}

void SdlCanvas::DrawText(int x, int y, std::string_view utf8, double points, Color color) {
  if (utf8.empty()) return;
  const std::string text(utf8);
  SDL_Surface* glyphs = TTF_RenderUTF8_Blended(FontAt(points), text.c_str(),
                                               SDL_Color{color.r, color.g, color.b, 255});
  if (!glyphs) return;  // nothing drawable, e.g. only spaces
  SDL_Rect place{x, y, glyphs->w, glyphs->h};
  SDL_BlitSurface(glyphs, nullptr, canvas_, &place);
  SDL_FreeSurface(glyphs);
  dirty_ = true;
}

void SdlCanvas::FillRect(int x, int y, int width, int height, Color color) {
  SDL_Rect rect{x, y, width, height};
  SDL_FillRect(canvas_, &rect, SDL_MapRGB(canvas_->format, color.r, color.g, color.b));
  dirty_ = true;
}

void SdlCanvas::AddPicture(const Image& image) {
  pictures_.push_back(
      Picture{SurfaceFromImage(image), SDL_Rect{0, 0, image.width, image.height}, false});
}

void SdlCanvas::PlacePicture(int id, int left, int top, bool visible) {
  Picture& picture = pictures_.at(static_cast<size_t>(id));
  if (picture.place.x == left && picture.place.y == top && picture.visible == visible) return;
  picture.place.x = left;
  picture.place.y = top;
  picture.visible = visible;
  dirty_ = true;
}

void SdlCanvas::Compose(SDL_Surface* target) const {
  SDL_BlitSurface(canvas_, nullptr, target, nullptr);
  for (const Picture& picture : pictures_) {
    if (!picture.visible) continue;
    SDL_Rect place = picture.place;
    SDL_BlitSurface(picture.surface, nullptr, target, &place);
  }
}

}  // namespace forms::sdl

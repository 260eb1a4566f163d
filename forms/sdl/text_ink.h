// The window's text as ink: each text rendered once per size by SDL2_ttf and
// kept as its coverage, measured, and blended into the canvas in any colour
// exactly as SDL's blitter blends SDL2_ttf's own rendering.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "forms/form.h"
#include "forms/sdl/font_lookup.h"

namespace forms::sdl {

// The canvas's pixel format: text is blended into exactly this format, so a
// window surface in any other one gets a canvas of its own.
inline constexpr Uint32 kCanvasFormat = SDL_PIXELFORMAT_RGB888;

// Row `y` of a surface of 32-bit pixels.
inline Uint32* Row(SDL_Surface* surface, int y) {
  return reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch);
}

class TextInk {
 public:
  // Starts SDL2_ttf, and checks once whether this machine's SDL blends as
  // the own blending does. Dies with a clear line if SDL2_ttf cannot start.
  explicit TextInk(FontFile font);
  ~TextInk();
  TextInk(const TextInk&) = delete;
  TextInk& operator=(const TextInk&) = delete;

  // One text at one size as SDL2_ttf renders it: the coverage of the pixels
  // inside the smallest box that holds every pixel it touches, placed from
  // the point the text is drawn at.
  struct Ink {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<Uint8> alpha;
  };

  // The sum of the glyphs' advances and the face's line height. Dies with a
  // clear line if the face cannot be opened at that size or a letter cannot
  // be measured.
  TextExtent Measure(std::string_view utf8, double points);
  // Dies with a clear line if the text cannot be rendered.
  const Ink& InkOf(std::string_view utf8, double points);
  // `ink` in `color` blended into `canvas` (of kCanvasFormat) with its box at
  // `box`, of which `inside` is the part within the canvas (not empty).
  void Blend(SDL_Surface* canvas, const Ink& ink, const SDL_Rect& box, const SDL_Rect& inside,
             Color color);

 private:
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  template <typename T>
  using TextMap = std::unordered_map<std::string, T, TextHash, std::equal_to<>>;
  struct Face {
    TTF_Font* font = nullptr;
    TextMap<TextExtent> extents;
    TextMap<Ink> inks;
    size_t inkBytes = 0;
  };

  Face& FaceAt(double points);

  FontFile fontFile_;
  std::map<double, Face> faces_;
  double lastPoints_ = -1;
  Face* lastFace_ = nullptr;
  bool ownBlend_ = false;          // BlendRow gives SDL's result here
  SDL_Surface* glyphs_ = nullptr;  // a coloured ink for SDL's blitter, where it does not
};

}  // namespace forms::sdl

// The window's text as ink: each text rendered once per size by SDL2_ttf and
// kept as its coverage, measured, and blended into the canvas in any colour
// exactly as SDL's blitter blends SDL2_ttf's own rendering. SDL's surfaces
// and blitter serve only as SDL2_ttf's output and as the measure of that
// blend: nothing here needs a display.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "forms/area.h"
#include "forms/fonts/font_lookup.h"
#include "forms/form.h"
#include "forms/pixels/pixel_rows.h"
#include "forms/pixels/sdl_view.h"

namespace forms {

class TextInk {
 public:
  // Starts SDL2_ttf, and checks once whether this machine's SDL blends as
  // the own blending does. Dies with a clear line if SDL2_ttf cannot start.
  explicit TextInk(fonts::FontFile font);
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
  // `ink` in `color` blended into `canvas` with its box at `box`, of which
  // `inside` is the part within the canvas (not empty).
  void Blend(const PixelRows& canvas, const Ink& ink, const Area& box, const Area& inside,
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

  fonts::FontFile fontFile_;
  std::map<double, Face> faces_;
  double lastPoints_ = -1;
  Face* lastFace_ = nullptr;
  bool ownBlend_ = false;          // BlendRow gives SDL's result here
  SDL_Surface* glyphs_ = nullptr;  // a coloured ink for SDL's blitter, where it does not
};

}  // namespace forms

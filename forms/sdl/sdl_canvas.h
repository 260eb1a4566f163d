// The persistent surface of the SDL back end: every drawing operation lands on
// an off-screen canvas of the client size; pictures are kept apart and laid
// over it only when the result is composed for the screen.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "forms/form.h"
#include "forms/sdl/font_lookup.h"

namespace forms::sdl {

class SdlCanvas {
 public:
  // Dies with a clear line if the face cannot be opened.
  SdlCanvas(int width, int height, FontFile font);
  ~SdlCanvas();
  SdlCanvas(const SdlCanvas&) = delete;
  SdlCanvas& operator=(const SdlCanvas&) = delete;

  int Width() const { return canvas_->w; }
  int Height() const { return canvas_->h; }
  // Keeps what was drawn; new area is black.
  void Resize(int width, int height);

  void Clear(Color color);
  TextExtent MeasureText(std::string_view utf8, double points);
  void DrawText(int x, int y, std::string_view utf8, double points, Color color);
  void FillRect(int x, int y, int width, int height, Color color);
  void AddPicture(const Image& image);
  void PlacePicture(int id, int left, int top, bool visible);

  // Copies the canvas to `target` and lays the visible pictures over it.
  void Compose(SDL_Surface* target) const;

  // True once something changed since the last TakeDirty.
  bool TakeDirty() {
    const bool was = dirty_;
    dirty_ = false;
    return was;
  }

  SDL_Surface* Surface() const { return canvas_; }

 private:
  struct Picture {
    SDL_Surface* surface;
    SDL_Rect place;
    bool visible;
  };
  TTF_Font* FontAt(double points);

  FontFile fontFile_;
  SDL_Surface* canvas_ = nullptr;
  std::map<double, TTF_Font*> fonts_;
  std::vector<Picture> pictures_;
  bool dirty_ = true;
};

// An SDL surface holding `image`'s pixels.
SDL_Surface* SurfaceFromImage(const Image& image);

}  // namespace forms::sdl

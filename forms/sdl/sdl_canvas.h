// The persistent surface of the SDL back end. Every drawing operation lands on
// the canvas; pictures are kept apart and lie above everything drawn. The
// canvas is either a surface of its own, composed into the window when shown,
// or, where the window's surface has the canvas's pixel format, the window's
// surface itself: then showing it copies nothing on this side of the display,
// and the pictures are laid into it when it is shown and lifted out again
// only when something is drawn where they lie.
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
#include "forms/tiles.h"

namespace forms::sdl {

class SdlCanvas {
 public:
  // A canvas of its own, `width` x `height`. Dies with a clear line if the
  // face cannot be opened.
  SdlCanvas(int width, int height, FontFile font);
  // The canvas for `window`: its own surface where the pixel formats agree,
  // else a canvas of its own that Present copies into the window.
  SdlCanvas(SDL_Window* window, FontFile font);
  ~SdlCanvas();
  SdlCanvas(const SdlCanvas&) = delete;
  SdlCanvas& operator=(const SdlCanvas&) = delete;

  int Width() const { return canvas_->w; }
  int Height() const { return canvas_->h; }
  // Keeps what was drawn; new area is black. On the window's own surface,
  // call it as soon as the window's size changes, before anything is drawn
  // or shown: SDL replaces that surface at the next request for it.
  void Resize(int width, int height);

  void Clear(Color color);
  TextExtent MeasureText(std::string_view utf8, double points);
  void DrawText(int x, int y, std::string_view utf8, double points, Color color);
  void FillRect(int x, int y, int width, int height, Color color);
  void AddPicture(const Image& image);
  void PlacePicture(int id, int left, int top, bool visible);

  // Copies the canvas to `target` and lays the visible pictures over it
  // (a canvas of its own only).
  void Compose(SDL_Surface* target) const;
  // The canvas itself with the visible pictures laid over it, as the screen
  // must show it, until the next call that draws (a canvas of its own only):
  // what Compose would copy, without the copy.
  const SDL_Surface* WithPictures();
  // The smallest rectangle that holds what changed in WithPictures since the
  // last call (all of it at first, or after a size change); empty when
  // nothing did. For a caller that shows the canvas itself.
  SDL_Rect TakeChangedSpan();
  // Shows the canvas with the pictures over it in `window`, the canvas's own
  // window or any other. Only what changed since the last present to the
  // same window is sent. Dies with a clear line if SDL cannot show it.
  void Present(SDL_Window* window);
  // The window lost what it showed (an expose): the next present sends all.
  void Exposed() { shown_ = Shown{}; }

  // True once something changed since the last TakeDirty.
  bool TakeDirty() {
    const bool was = dirty_;
    dirty_ = false;
    return was;
  }

  // The canvas as drawn, without the pictures.
  SDL_Surface* Surface();

 private:
  struct Picture {
    SDL_Surface* surface;
    SDL_Surface* under;  // what the picture covers while it is laid, if kept
    SDL_Rect place;
    bool visible;
  };
  // A picture laid over the canvas by the last present, where it was then.
  // Unless `saved`, what it covers is the clear colour.
  struct Laid {
    size_t picture;
    SDL_Rect place;
    bool saved;
  };
  // Where the last present went, and the surface it filled there.
  struct Shown {
    SDL_Window* window = nullptr;
    SDL_Surface* surface = nullptr;
    int width = 0;
    int height = 0;
  };
  // One text at one size as SDL2_ttf renders it: the coverage of the pixels
  // inside the smallest box that holds every pixel it touches.
  struct Ink {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<Uint8> alpha;
  };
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

  void Start();
  void Adopt(SDL_Surface* windowSurface);
  Face& FaceAt(double points);
  const Ink& InkOf(Face& face, std::string_view utf8);
  void ResetTiles(bool drawn);
  void Uncover(const SDL_Rect& rect);
  void Lift();
  void Lay();
  void ComposeArea(SDL_Surface* target, const SDL_Rect& area) const;
  void Update(SDL_Window* window, SDL_Surface* surface, bool whole,
              const std::vector<SDL_Rect>& areas);

  FontFile fontFile_;
  SDL_Surface* canvas_ = nullptr;
  SDL_Window* window_ = nullptr;  // set when the canvas is the window's own surface
  Uint32 clearPixel_ = 0;
  std::map<double, Face> faces_;
  double lastPoints_ = -1;
  Face* lastFace_ = nullptr;
  bool ownBlend_ = false;          // BlendRow gives SDL's result here
  SDL_Surface* glyphs_ = nullptr;  // a coloured ink for SDL's blitter, where it does not
  std::vector<Picture> pictures_;
  std::vector<Laid> laid_;
  Tiles drawn_;    // what may hold anything but the clear colour
  Tiles changed_;  // what changed since the last present
  Shown shown_;
  bool dirty_ = true;
};

// An SDL surface holding `image`'s pixels.
SDL_Surface* SurfaceFromImage(const Image& image);

}  // namespace forms::sdl

// The persistent surface of the SDL back end. Every drawing operation lands on
// the canvas; pictures are kept apart and lie above everything drawn. The
// canvas is either a surface of its own, composed into the window when shown,
// or, where the window's surface has the canvas's pixel format, the window's
// surface itself: then showing it copies nothing on this side of the display,
// and the pictures are laid into it when it is shown and lifted out again
// only when something is drawn where they lie.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <string_view>
#include <vector>

#include "forms/form.h"
#include "forms/sdl/font_lookup.h"
#include "forms/sdl/text_ink.h"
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
  // The same as rectangles that cover the squares that changed, in at most
  // about `most` of them (Tiles::Covering): for a caller that sends only
  // those.
  std::vector<Area> TakeChangedAreas(std::size_t most);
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

  // Lifts the pictures out and hands over the canvas as drawn. Whoever holds
  // it may write into it, so from then on nothing is known of what it holds:
  // the next clear and present cover all of it.
  SDL_Surface* TakeDrawnSurface();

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
  void Adopt(SDL_Surface* windowSurface);
  void ResetTiles(bool drawn);
  void Uncover(const SDL_Rect& rect);
  void Lift();
  void Lay();
  void ComposeArea(SDL_Surface* target, const SDL_Rect& area) const;
  void Update(SDL_Window* window, SDL_Surface* surface, bool whole,
              const std::vector<SDL_Rect>& areas);

  TextInk text_;
  SDL_Surface* canvas_ = nullptr;
  SDL_Window* window_ = nullptr;  // set when the canvas is the window's own surface
  Uint32 clearPixel_ = 0;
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

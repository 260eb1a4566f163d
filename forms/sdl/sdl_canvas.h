// The pixel canvas in an SDL window: on the window's own surface where that
// has the canvas's pixel format (then showing it copies nothing on this side
// of the display), else in memory of its own that Present copies into the
// window. Only what changed since the last present to the same window is
// sent.
#pragma once

#include <SDL.h>

#include <memory>
#include <string_view>
#include <vector>

#include "forms/fonts/font_lookup.h"
#include "forms/form.h"
#include "forms/pixels/canvas.h"

namespace forms::sdl {

class SdlCanvas {
 public:
  // A canvas of its own, `width` x `height`. Dies with a clear line if the
  // face cannot be opened.
  SdlCanvas(int width, int height, fonts::FontFile font);
  // The canvas for `window`: its own surface where the pixel formats agree,
  // else a canvas of its own that Present copies into the window.
  SdlCanvas(SDL_Window* window, fonts::FontFile font);
  ~SdlCanvas();
  SdlCanvas(const SdlCanvas&) = delete;
  SdlCanvas& operator=(const SdlCanvas&) = delete;

  // The canvas itself, to draw on.
  PixelCanvas& Pixels() { return *canvas_; }
  int Width() const { return canvas_->Width(); }
  int Height() const { return canvas_->Height(); }
  // Keeps what was drawn; new area is black. On the window's own surface,
  // call it as soon as the window's size changes, before anything is drawn
  // or shown: SDL replaces that surface at the next request for it.
  void Resize(int width, int height);

  void Clear(Color color) { canvas_->Clear(color); }
  TextExtent MeasureText(std::string_view utf8, double points) {
    return canvas_->MeasureText(utf8, points);
  }
  void DrawText(int x, int y, std::string_view utf8, double points, Color color) {
    canvas_->DrawText(x, y, utf8, points, color);
  }
  void FillRect(int x, int y, int width, int height, Color color) {
    canvas_->FillRect(x, y, width, height, color);
  }
  void AddPicture(const Image& image) { canvas_->AddPicture(image); }
  void PlacePicture(int id, int left, int top, bool visible) {
    canvas_->PlacePicture(id, left, top, visible);
  }

  // Copies the canvas with the visible pictures over it to `target`.
  void Compose(SDL_Surface* target);
  // The canvas itself with the visible pictures laid over it, as the screen
  // must show it, until the next call that draws.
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
  bool TakeDirty() { return canvas_->TakeDirty(); }

  // Lifts the pictures out and hands over the canvas as drawn. Whoever holds
  // it may write into it, so from then on nothing is known of what it holds:
  // the next clear and present cover all of it.
  SDL_Surface* TakeDrawnSurface();

 private:
  // Where the last present went, and the surface it filled there.
  struct Shown {
    SDL_Window* window = nullptr;
    SDL_Surface* surface = nullptr;
    int width = 0;
    int height = 0;
  };
  // SDL's surface of `rows`, the canvas's memory as it is now.
  SDL_Surface* Surface(const PixelRows& rows);
  void Adopt(SDL_Surface* windowSurface);
  void Update(SDL_Window* window, SDL_Surface* surface, bool whole,
              const std::vector<SDL_Rect>& areas);

  std::unique_ptr<PixelCanvas> canvas_;
  SDL_Window* window_ = nullptr;  // set when the canvas is the window's own surface
  SDL_Surface* windowSurface_ = nullptr;
  SDL_Surface* view_ = nullptr;  // SDL's surface over memory of the canvas's own
  Shown shown_;
};

// An SDL surface holding `image`'s pixels.
SDL_Surface* SurfaceFromImage(const Image& image);

}  // namespace forms::sdl

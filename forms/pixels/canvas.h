// The canvas of every back end that draws its own pixels: an RGB canvas of
// device pixels that takes every drawing operation, keeps the pictures apart
// and lays them over what is drawn when the window shows it, and tells what
// changed since the window last showed it. It draws into memory of its own,
// or into a window's memory (SDL's shared-memory surface, a compositor's
// buffer), so that showing it copies nothing on this side of the display.
//
// What is drawn is exactly what SDL2_ttf's blended text blitted by SDL gives
// (text_ink.h) and what a fill gives; the pictures stay laid over the canvas
// after it was shown until something needs what lies under them; a clear
// fills, and the window is sent, only the squares that hold something or
// changed, each run of them cut to what was drawn there (surface_book.h).
// It needs SDL2_ttf for text and nothing of any window system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "forms/area.h"
#include "forms/color.h"
#include "forms/fonts/font_lookup.h"
#include "forms/form.h"
#include "forms/image.h"
#include "forms/pixels/pixel_rows.h"
#include "forms/pixels/surface_book.h"

struct SDL_Surface;

namespace forms {

class TextInk;

class PixelCanvas {
 public:
  // A canvas of its own memory, `width` x `height`, black. Dies with a clear
  // line if the memory cannot be had or SDL2_ttf cannot start.
  PixelCanvas(int width, int height, fonts::FontFile font);
  // A canvas that draws into `memory` from the start (see Attach), which is
  // made black.
  PixelCanvas(const PixelRows& memory, fonts::FontFile font);
  ~PixelCanvas();
  PixelCanvas(const PixelCanvas&) = delete;
  PixelCanvas& operator=(const PixelCanvas&) = delete;

  int Width() const { return rows_.width; }
  int Height() const { return rows_.height; }
  // False while it draws into someone else's memory (Attach).
  bool OwnsMemory() const { return !own_.empty(); }

  // Memory of its own, of `width` x `height`: keeps what was drawn, cut at
  // the new edges; new area is black.
  void Resize(int width, int height);
  // Draws from now on into `memory`, which its owner keeps until the next
  // Attach, Detach or the canvas's end. What was drawn comes along, cut at
  // the new edges; new area is black.
  void Attach(const PixelRows& memory);
  // The same, where what the canvas drew is gone (the memory it drew into was
  // taken away): `memory` is made black.
  void AttachBlank(const PixelRows& memory);
  // Memory of its own again, holding what was drawn: before the memory it
  // draws into goes away.
  void Detach();

  void Clear(Color color);
  // The sum of the glyphs' advances and the face's line height. Dies with a
  // clear line if the face cannot measure the text.
  TextExtent MeasureText(std::string_view utf8, double points);
  // Dies with a clear line if the face cannot draw the text.
  void DrawText(int x, int y, std::string_view utf8, double points, Color color);
  void FillRect(int x, int y, int width, int height, Color color);
  void AddPicture(const Image& image);
  void PlacePicture(int id, int left, int top, bool visible);

  // The canvas with the visible pictures laid over it, as the screen must
  // show it, until the next call that draws.
  const PixelRows& WithPictures();
  // What changed in WithPictures since the window last showed it: a few
  // rectangles, which may hold unchanged pixels too; empty when nothing did.
  std::vector<Area> Changed() const { return book_.Changed(); }
  // The window shows all of WithPictures now.
  void ChangesShown() { book_.ChangesShown(); }
  // The smallest rectangle that holds what changed in WithPictures since the
  // last call (all of it at first, or after a size change), which the window
  // then shows; empty when nothing did.
  Area TakeChangedSpan();

  // True once something changed since the last TakeDirty.
  bool TakeDirty() { return book_.TakeDirty(); }

  // Lifts the pictures out and hands over the canvas as drawn. Whoever holds
  // it may write into it, so from then on nothing is known of what it holds:
  // the next clear and the next showing cover all of it.
  const PixelRows& TakeDrawn();

 private:
  struct Picture {
    Image image;                       // in the canvas's format where opaque (the top byte set)
    SDL_Surface* blended = nullptr;    // where not opaque: for SDL's blend
    std::vector<std::uint32_t> under;  // what it covers while it is laid, if kept
  };
  // A picture laid over the canvas, where it was then. Unless `saved`, what
  // it covers is the clear colour.
  struct Laid {
    std::size_t picture;
    Area place;
    bool saved;
  };
  // Memory of its own of `width` x `height`, black, with what was drawn in
  // its top left-hand corner.
  void MoveToOwnMemory(int width, int height);
  // `memory` black, with what was drawn in its top left-hand corner where
  // `keep`; the canvas draws into it from now on.
  void MoveTo(const PixelRows& memory, bool keep);
  void Uncover(const Area& area);
  void Lift();
  void Lay();
  void LayPicture(const Picture& picture, const Area& place);

  std::unique_ptr<TextInk> text_;
  std::vector<std::uint32_t> own_;  // the memory of its own, while it has one
  PixelRows rows_;
  SurfaceBook book_;
  std::vector<Picture> pictures_;
  std::vector<Laid> laid_;
};

}  // namespace forms

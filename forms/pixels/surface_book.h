// The book a canvas keeps of its surface, whatever draws on it (the pixel
// canvas, GDI): which squares hold anything but the clear colour, which
// changed since the window last showed them, the clear colour, and where the
// pictures lie. A clear then fills, and a present sends, only those squares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "forms/area.h"
#include "forms/pixels/tiles.h"

namespace forms {

class SurfaceBook {
 public:
  // More rectangles than this for one clear or present become one a row of
  // squares: every rectangle is a request to the display server, or a call
  // to GDI and one more piece of the window's update region.
  static constexpr std::size_t kMostAreas = 16;

  struct Picture {
    Area place;
    bool visible = false;
  };

  // A surface of `width` x `height`, all of it still to be shown. Unless
  // `drawn`, it holds only the clear colour.
  void Reset(int width, int height, bool drawn);
  // A surface of `width` x `height` that holds only black, all of it still
  // to be shown.
  void ResetBlack(int width, int height) {
    Reset(width, height, false);
    clearPixel_ = 0;
  }
  int Width() const { return width_; }
  int Height() const { return height_; }

  // A clear to `pixel` (the surface's own value of the colour): the parts of
  // the surface to fill with it. Where the clear colour stays the same, only
  // what was drawn since the last clear; else all of it.
  std::vector<Area> Clear(std::uint32_t pixel);
  std::uint32_t ClearPixel() const { return clearPixel_; }

  // Something was drawn in `area`: it may hold other colours now.
  void Drawn(const Area& area);
  // What `area` shows changed, though nothing was drawn there (a picture
  // laid over the surface or lifted off it).
  void Changed(const Area& area) { changed_.Mark(area); }
  // Whoever held the surface may have drawn anywhere: nothing is known of it
  // any more, and all of it is to be shown again.
  void Unknown();
  // All of it is to be shown again.
  void ChangedAll() { changed_.SetAll(true); }

  // The next picture's number, from 0; it starts hidden at the origin.
  int AddPicture(int width, int height);
  // False where the picture already lay there so.
  bool PlacePicture(int id, int left, int top, bool visible);
  const std::vector<Picture>& Pictures() const { return pictures_; }

  const Tiles& DrawnTiles() const { return drawn_; }
  // What changed since the last call, in about kMostAreas rectangles at
  // most (they may hold unchanged squares too).
  std::vector<Area> TakeChanged();
  // The smallest rectangle that holds what changed since the last call;
  // empty where nothing did.
  Area TakeChangedSpan();
  // What TakeChanged would give, with nothing taken.
  std::vector<Area> Changed() const { return changed_.Covering(kMostAreas); }
  void ChangesShown() { changed_.SetAll(false); }

  // Something happened that the window has not shown yet.
  void Touch() { dirty_ = true; }
  // True once something happened since the last call.
  bool TakeDirty() {
    const bool was = dirty_;
    dirty_ = false;
    return was;
  }

 private:
  int width_ = 0;
  int height_ = 0;
  std::uint32_t clearPixel_ = 0;  // a new surface is black
  Tiles drawn_;                   // what may hold anything but the clear colour
  Tiles changed_;                 // what changed since the window last showed it
  std::vector<Picture> pictures_;
  bool dirty_ = true;
};

}  // namespace forms

// The book a canvas keeps of its surface, whatever draws on it (the pixel
// canvas, GDI): what may hold anything but the clear colour, what changed
// since the window last showed it, the clear colour, and where the pictures
// lie. A clear then fills, and a present sends, only that: whole squares, each
// rectangle of them cut to what was drawn in it while that is known.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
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
  // More rectangles drawn than this between two clears, or changed between
  // two presents, and only the squares are kept: cutting to them costs more
  // than it saves.
  static constexpr std::size_t kMostMarks = 512;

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
  // From now on each rectangle of squares a clear fills or a present sends
  // is cut to what was drawn in it: for a canvas whose every mark holds all
  // it drew. (GDI's bounds of a text can leave out a pixel that its
  // rasteriser draws beside them: its canvas keeps whole squares.)
  void CutToDrawn() { cut_ = true; }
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
  void Changed(const Area& area);
  // Whoever held the surface may have drawn anywhere: nothing is known of it
  // any more, and all of it is to be shown again.
  void Unknown();
  // All of it is to be shown again.
  void ChangedAll();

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
  std::vector<Area> Changed() const;
  void ChangesShown();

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
  // The rectangles of a tile map, while they are few enough to keep.
  struct Marks {
    std::vector<Area> areas;
    bool kept = true;
    void Add(const Area& area) {
      if (!kept || area.Empty()) return;
      if (areas.size() < kMostMarks) {
        areas.push_back(area);
        return;
      }
      Forget();
    }
    void Forget() {
      areas.clear();
      kept = false;
    }
    void Set(std::vector<Area> to) {
      areas = std::move(to);
      kept = true;
    }
  };
  Area Whole() const;
  void Mark(Tiles& tiles, Marks& marks, const Area& area);
  std::vector<Area> Covering(const Tiles& tiles, const Marks& marks) const;

  Tiles drawn_;         // what may hold anything but the clear colour
  Marks drawnMarks_;    // the same, as drawn
  Tiles changed_;       // what changed since the window last showed it
  Marks changedMarks_;  // the same, as drawn
  std::vector<Picture> pictures_;
  bool cut_ = false;
  bool dirty_ = true;
};

}  // namespace forms

// What a back end's canvas knows of its pixels, square by square: which
// squares hold anything but the clear colour, or changed since the window
// last showed them, and in each the smallest box that holds what was marked.
// A clear then fills, and a present sends, only those boxes.
#pragma once

#include <cstddef>
#include <vector>

#include "forms/area.h"

namespace forms {

class Tiles {
 public:
  // Side of the squares in pixels: small enough that a line of text marks
  // little beside it, large enough that a screen has a few thousand.
  static constexpr int kSide = 32;

  // A surface of `width` x `height`, every square set or none.
  void Reset(int width, int height, bool set);
  void SetAll(bool set);
  // Sets the squares that `area` touches; what lies outside the surface is
  // ignored.
  void Mark(const Area& area);
  // Sets every square set in `other`, a map of the same surface.
  void Add(const Tiles& other);
  bool Any(const Area& area) const;

  // The squares set (or, with `set` false, not set) as rectangles of the
  // surface that cover them exactly and do not overlap: the runs along each
  // row of squares, each joined to the run below it that spans the same
  // squares, cut at the surface's edges.
  std::vector<Area> Exact(bool set = true) const;
  // The squares set, in at most about `most` rectangles: Exact where that
  // gives no more, else one rectangle a row of squares, from its first set
  // square to its last (they may then cover squares that are not set).
  std::vector<Area> Covering(std::size_t most) const;
  // What was marked, in rectangles that hold only the squares' boxes and do
  // not overlap: the runs of set squares along each row, each from its first
  // box's left to its last box's right and from the highest box's top to the
  // lowest box's bottom, joined to the one below where they meet edge to edge.
  // More than `most` of them become one a row of squares, as in Covering.
  std::vector<Area> Tight(std::size_t most) const;

 private:
  // What was marked in one square, in the surface's pixels; empty where
  // nothing was.
  struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Empty() const { return right <= left; }
  };
  std::size_t Index(int tx, int ty) const {
    return static_cast<std::size_t>(ty) * static_cast<std::size_t>(across_) +
           static_cast<std::size_t>(tx);
  }
  bool At(int tx, int ty) const { return !boxes_[Index(tx, ty)].Empty(); }
  Box Whole(int tx, int ty) const;
  void Join(std::size_t i, const Box& box);
  std::vector<Area> Runs(bool set, bool wholeRows) const;
  std::vector<Area> TightRuns(bool wholeRows) const;

  int width_ = 0;
  int height_ = 0;
  int across_ = 0;
  int down_ = 0;
  std::vector<Box> boxes_;
};

}  // namespace forms

// What a back end's canvas knows of its pixels, square by square: which
// squares hold anything but the clear colour, or changed since the window
// last showed them. A clear then fills, and a present sends, only those,
// each rectangle of them cut to what was drawn in it (Tighten).
#pragma once

#include <cstddef>
#include <vector>

#include "forms/area.h"

namespace forms {

// Each of `areas` (not overlapping) cut to the smallest rectangle that holds
// all that lies in it of `marks`; those that hold nothing of them left out.
// They cover what they covered of the marks, and still do not overlap.
void Tighten(std::vector<Area>& areas, const std::vector<Area>& marks);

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

 private:
  // The first and one past the last square set in a row of squares; first
  // == end where none is. A screen's changes fill few of its rows, and those
  // in part: the rectangles come from these spans alone.
  struct Span {
    int first = 0;
    int end = 0;
  };
  bool At(int tx, int ty) const {
    return set_[static_cast<std::size_t>(ty) * static_cast<std::size_t>(across_) +
                static_cast<std::size_t>(tx)] != 0;
  }
  void Widen(int ty, int first, int end);
  std::vector<Area> Runs(bool set, bool wholeRows) const;

  int width_ = 0;
  int height_ = 0;
  int across_ = 0;
  int down_ = 0;
  std::vector<unsigned char> set_;
  std::vector<Span> spans_;  // one a row of squares
};

}  // namespace forms

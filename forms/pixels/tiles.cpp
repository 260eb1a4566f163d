// The squares of a canvas, and the rectangles that gather them.
#include "forms/pixels/tiles.h"

#include <algorithm>

namespace forms {

// Sizes round up to whole squares: a width of 100 gives (100 + 31) / 32 = 4 across, the last only
// 4 pixels wide. Negative sizes become an empty map. From here on every set square must lie within
// its row's span, because Runs looks for set squares nowhere else.
void Tiles::Reset(int width, int height, bool set) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  across_ = (width_ + kSide - 1) / kSide;
  down_ = (height_ + kSide - 1) / kSide;
  set_.assign(static_cast<std::size_t>(across_) * static_cast<std::size_t>(down_), set);
  spans_.assign(static_cast<std::size_t>(down_), set ? Span{0, across_} : Span{});
}

void Tiles::SetAll(bool set) {
  set_.assign(set_.size(), set);
  spans_.assign(spans_.size(), set ? Span{0, across_} : Span{});
}

void Tiles::Widen(int ty, int first, int end) {
  Span& span = spans_[static_cast<std::size_t>(ty)];
  // An empty row's span is replaced, not widened: taking the minimum with its first of 0 would
  // stretch a mark at squares 5 to 7 back to the left edge.
  if (span.first == span.end) {
    span = Span{first, end};
  } else {
    span.first = std::min(span.first, first);
    span.end = std::max(span.end, end);
  }
}

void Tiles::Mark(const Area& area) {
  const Area inside = Intersection(area, Area{0, 0, width_, height_});
  if (inside.Empty()) return;
  // Clipping has left no negative coordinates, so the division rounds down. The last pixel decides
  // the end: x 30 and width 4 reach pixel 33, so first is 0 and end is 2.
  const int first = inside.x / kSide, end = (inside.x + inside.w - 1) / kSide + 1;
  for (int ty = inside.y / kSide; ty <= (inside.y + inside.h - 1) / kSide; ++ty) {
    std::fill_n(set_.begin() + static_cast<std::ptrdiff_t>(ty) * across_ + first, end - first, 1);
    Widen(ty, first, end);
  }
}

void Tiles::Add(const Tiles& other) {
  // Equal counts alone are not enough: 4 x 3 and 6 x 2 squares both make 12. A map of another
  // shape is ignored.
  if (other.set_.size() != set_.size() || other.across_ != across_) return;
  for (int ty = 0; ty < down_; ++ty) {
    const Span span = other.spans_[static_cast<std::size_t>(ty)];
    if (span.first == span.end) continue;
    const std::size_t row = static_cast<std::size_t>(ty) * static_cast<std::size_t>(across_);
    for (int tx = span.first; tx < span.end; ++tx) {
      set_[row + static_cast<std::size_t>(tx)] |= other.set_[row + static_cast<std::size_t>(tx)];
    }
    Widen(ty, span.first, span.end);
  }
}

bool Tiles::Any(const Area& area) const {
  const Area inside = Intersection(area, Area{0, 0, width_, height_});
  if (inside.Empty()) return false;
  for (int ty = inside.y / kSide; ty <= (inside.y + inside.h - 1) / kSide; ++ty) {
    for (int tx = inside.x / kSide; tx <= (inside.x + inside.w - 1) / kSide; ++tx) {
      if (At(tx, ty)) return true;
    }
  }
  return false;
}

std::vector<Area> Tiles::Exact(bool set) const {
  return Runs(set, false);
}

std::vector<Area> Tiles::Covering(std::size_t most) const {
  std::vector<Area> areas = Runs(true, false);
  // The second result is not held to `most`: a canvas with many separate rows may still exceed it.
  if (areas.size() > most) areas = Runs(true, true);
  return areas;
}

// In squares until the end, where they become pixels cut to the surface.
std::vector<Area> Tiles::Runs(bool set, bool wholeRows) const {
  std::vector<Area> areas;
  std::vector<std::size_t> open, next;  // the areas that reach the row above, this row
  for (int ty = 0; ty < down_; ++ty) {
    const auto wanted = [&](int tx) { return At(tx, ty) == set; };
    // Where squares set are wanted, none lies outside the row's span.
    const Span span = spans_[static_cast<std::size_t>(ty)];
    const int from = set ? span.first : 0, to = set ? span.end : across_;
    next.clear();
    for (int tx = from; tx < to;) {
      if (!wanted(tx)) {
        ++tx;
        continue;
      }
      // With whole rows the run takes the entire span at once, gaps included.
      int end = wholeRows ? to : tx + 1;
      while (end < to && wanted(end)) ++end;
      const int width = end - tx;
      // Indices are kept because push_back may move the areas.
      const auto above = std::find_if(open.begin(), open.end(), [&](std::size_t i) {
        return areas[i].x == tx && areas[i].w == width;
      });
      if (above != open.end()) {
        ++areas[*above].h;
        next.push_back(*above);
      } else {
        areas.push_back(Area{tx, ty, width, 1});
        next.push_back(areas.size() - 1);
      }
      tx = end;
    }
    // A row without runs leaves `open` empty, so nothing joins across the gap.
    open.swap(next);
  }
  const Area all{0, 0, width_, height_};
  for (Area& area : areas) {
    area = Intersection(Area{area.x * kSide, area.y * kSide, area.w * kSide, area.h * kSide}, all);
  }
  return areas;
}

void Tighten(std::vector<Area>& areas, const std::vector<Area>& marks) {
  for (Area& area : areas) {
    Area held;
    // Cutting each mark to the area first keeps the result from growing into a neighbouring area.
    for (const Area& mark : marks) held = Bounds(held, Intersection(mark, area));
    area = held;
  }
  std::erase_if(areas, [](const Area& a) { return a.Empty(); });
}

}  // namespace forms

// The squares of a canvas, and the rectangles that gather them.
#include "forms/pixels/tiles.h"

#include <algorithm>

namespace forms {

void Tiles::Reset(int width, int height, bool set) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  across_ = (width_ + kSide - 1) / kSide;
  down_ = (height_ + kSide - 1) / kSide;
  set_.assign(static_cast<std::size_t>(across_) * static_cast<std::size_t>(down_), set);
}

void Tiles::SetAll(bool set) {
  set_.assign(set_.size(), set);
}

void Tiles::Mark(const Area& area) {
  const Area inside = Intersection(area, Area{0, 0, width_, height_});
  if (inside.Empty()) return;
  for (int ty = inside.y / kSide; ty <= (inside.y + inside.h - 1) / kSide; ++ty) {
    for (int tx = inside.x / kSide; tx <= (inside.x + inside.w - 1) / kSide; ++tx) {
      set_[static_cast<std::size_t>(ty) * static_cast<std::size_t>(across_) +
           static_cast<std::size_t>(tx)] = true;
    }
  }
}

void Tiles::Add(const Tiles& other) {
  for (std::size_t i = 0; i < set_.size() && i < other.set_.size(); ++i) {
    if (other.set_[i]) set_[i] = true;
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
  if (areas.size() > most) areas = Runs(true, true);
  return areas;
}

// In squares until the end, where they become pixels cut to the surface.
std::vector<Area> Tiles::Runs(bool set, bool wholeRows) const {
  std::vector<Area> areas;
  std::vector<std::size_t> open, next;  // the areas that reach the row above, this row
  for (int ty = 0; ty < down_; ++ty) {
    const auto wanted = [&](int tx) { return At(tx, ty) == set; };
    int last = across_ - 1;
    if (wholeRows) {
      while (last >= 0 && !wanted(last)) --last;
    }
    next.clear();
    for (int tx = 0; tx < across_;) {
      if (!wanted(tx)) {
        ++tx;
        continue;
      }
      int end = wholeRows ? last + 1 : tx + 1;
      while (end < across_ && wanted(end)) ++end;
      const int width = end - tx;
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
    open.swap(next);
  }
  const Area all{0, 0, width_, height_};
  for (Area& area : areas) {
    area = Intersection(Area{area.x * kSide, area.y * kSide, area.w * kSide, area.h * kSide}, all);
  }
  return areas;
}

// Band by band, between the tops and bottoms of the marks: the marks that
// span a band give its runs, which join where the gap between them costs less
// than another rectangle, and each run continues the rectangle above it where
// that spans the same columns.
std::vector<Area> Gather(std::vector<Area> marks, RectangleCost cost) {
  std::erase_if(marks, [](const Area& a) { return a.Empty(); });
  std::vector<Area> areas;
  if (marks.empty()) return areas;
  std::sort(marks.begin(), marks.end(), [](const Area& a, const Area& b) { return a.y < b.y; });
  std::vector<int> edges;
  edges.reserve(marks.size() * 2);
  for (const Area& m : marks) {
    edges.push_back(m.y);
    edges.push_back(m.y + m.h);
  }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

  std::vector<const Area*> spanning;
  std::vector<std::pair<int, int>> runs;  // left, right
  std::vector<std::size_t> open, next;    // the areas that reach this band's top, its bottom
  std::size_t first = 0;                  // the first mark not yet spanning a band
  for (std::size_t b = 0; b + 1 < edges.size(); ++b) {
    const int top = edges[b], height = edges[b + 1] - top;
    std::erase_if(spanning, [&](const Area* m) { return m->y + m->h <= top; });
    for (; first < marks.size() && marks[first].y <= top; ++first)
      spanning.push_back(&marks[first]);
    next.clear();
    if (spanning.empty()) {
      open.clear();
      continue;
    }
    runs.clear();
    for (const Area* m : spanning) runs.emplace_back(m->x, m->x + m->w);
    std::sort(runs.begin(), runs.end());
    // A gap this wide or narrower costs less sent than cut out.
    const long widest = (cost.request + static_cast<long>(cost.row) * height) / height;
    std::size_t kept = 0;
    for (std::size_t i = 1; i < runs.size(); ++i) {
      if (runs[i].first - runs[kept].second <= widest) {
        runs[kept].second = std::max(runs[kept].second, runs[i].second);
      } else {
        runs[++kept] = runs[i];
      }
    }
    runs.resize(kept + 1);
    for (const auto& [left, right] : runs) {
      const auto above = std::find_if(open.begin(), open.end(), [&](std::size_t i) {
        return areas[i].x == left && areas[i].w == right - left;
      });
      if (above != open.end()) {
        areas[*above].h += height;
        next.push_back(*above);
      } else {
        areas.push_back(Area{left, top, right - left, height});
        next.push_back(areas.size() - 1);
      }
    }
    open.swap(next);
  }
  return areas;
}

}  // namespace forms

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

void Tighten(std::vector<Area>& areas, const std::vector<Area>& marks) {
  for (Area& area : areas) {
    int left = area.x + area.w, top = area.y + area.h, right = area.x, bottom = area.y;
    for (const Area& mark : marks) {
      const Area in = Intersection(mark, area);
      if (in.Empty()) continue;
      left = std::min(left, in.x);
      top = std::min(top, in.y);
      right = std::max(right, in.x + in.w);
      bottom = std::max(bottom, in.y + in.h);
    }
    area = right > left ? Area{left, top, right - left, bottom - top} : Area{};
  }
  std::erase_if(areas, [](const Area& a) { return a.Empty(); });
}

}  // namespace forms

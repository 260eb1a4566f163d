// The squares of a canvas, and the rectangles that gather them.
#include "forms/pixels/tiles.h"

#include <algorithm>

namespace forms {

void Tiles::Reset(int width, int height, bool set) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  across_ = (width_ + kSide - 1) / kSide;
  down_ = (height_ + kSide - 1) / kSide;
  boxes_.assign(static_cast<std::size_t>(across_) * static_cast<std::size_t>(down_), Box{});
  SetAll(set);
}

void Tiles::SetAll(bool set) {
  if (!set) {
    boxes_.assign(boxes_.size(), Box{});
    return;
  }
  for (int ty = 0; ty < down_; ++ty) {
    for (int tx = 0; tx < across_; ++tx) boxes_[Index(tx, ty)] = Whole(tx, ty);
  }
}

// The square's own pixels, cut at the surface's edges.
Tiles::Box Tiles::Whole(int tx, int ty) const {
  return Box{tx * kSide, ty * kSide, std::min((tx + 1) * kSide, width_),
             std::min((ty + 1) * kSide, height_)};
}

void Tiles::Join(std::size_t i, const Box& box) {
  Box& into = boxes_[i];
  if (into.Empty()) {
    into = box;
    return;
  }
  into.left = std::min(into.left, box.left);
  into.top = std::min(into.top, box.top);
  into.right = std::max(into.right, box.right);
  into.bottom = std::max(into.bottom, box.bottom);
}

void Tiles::Mark(const Area& area) {
  const Area inside = Intersection(area, Area{0, 0, width_, height_});
  if (inside.Empty()) return;
  const int right = inside.x + inside.w, bottom = inside.y + inside.h;
  for (int ty = inside.y / kSide; ty <= (bottom - 1) / kSide; ++ty) {
    for (int tx = inside.x / kSide; tx <= (right - 1) / kSide; ++tx) {
      const Box square = Whole(tx, ty);
      Join(Index(tx, ty), Box{std::max(inside.x, square.left), std::max(inside.y, square.top),
                              std::min(right, square.right), std::min(bottom, square.bottom)});
    }
  }
}

void Tiles::Add(const Tiles& other) {
  for (std::size_t i = 0; i < boxes_.size() && i < other.boxes_.size(); ++i) {
    if (!other.boxes_[i].Empty()) Join(i, other.boxes_[i]);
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

std::vector<Area> Tiles::Tight(std::size_t most) const {
  std::vector<Area> areas = TightRuns(false);
  if (areas.size() > most) areas = TightRuns(true);
  return areas;
}

// In pixels throughout: a run's rectangle grows down only while the run
// below starts where it ends and is as wide.
std::vector<Area> Tiles::TightRuns(bool wholeRows) const {
  std::vector<Area> areas;
  std::vector<std::size_t> open, next;  // the areas that reach the row above, this row
  for (int ty = 0; ty < down_; ++ty) {
    int last = across_ - 1;
    if (wholeRows) {
      while (last >= 0 && !At(last, ty)) --last;
    }
    next.clear();
    for (int tx = 0; tx < across_;) {
      if (!At(tx, ty)) {
        ++tx;
        continue;
      }
      Box run = boxes_[Index(tx, ty)];
      int end = tx + 1;
      for (; end < across_ && (At(end, ty) || (wholeRows && end <= last)); ++end) {
        const Box& box = boxes_[Index(end, ty)];
        if (box.Empty()) continue;
        run.right = box.right;
        run.top = std::min(run.top, box.top);
        run.bottom = std::max(run.bottom, box.bottom);
      }
      const auto above = std::find_if(open.begin(), open.end(), [&](std::size_t i) {
        return areas[i].x == run.left && areas[i].w == run.right - run.left &&
               areas[i].y + areas[i].h == run.top;
      });
      if (above != open.end()) {
        areas[*above].h = run.bottom - areas[*above].y;
        next.push_back(*above);
      } else {
        areas.push_back(Area{run.left, run.top, run.right - run.left, run.bottom - run.top});
        next.push_back(areas.size() - 1);
      }
      tx = end;
    }
    open.swap(next);
  }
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

}  // namespace forms

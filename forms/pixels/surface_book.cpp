// A canvas's knowledge of its surface: the squares drawn and changed, and the
// pictures' places.
#include "forms/pixels/surface_book.h"

#include <algorithm>

namespace forms {

void SurfaceBook::Reset(int width, int height, bool drawn) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  drawn_.Reset(width_, height_, drawn);
  changed_.Reset(width_, height_, true);
  dirty_ = true;
}

std::vector<Area> SurfaceBook::Clear(std::uint32_t pixel) {
  dirty_ = true;
  if (pixel != clearPixel_) {
    clearPixel_ = pixel;
    drawn_.SetAll(false);
    changed_.SetAll(true);
    return {Area{0, 0, width_, height_}};
  }
  // Everywhere else the surface holds this colour since the last clear.
  std::vector<Area> areas = drawn_.Covering(kMostAreas);
  changed_.Add(drawn_);
  drawn_.SetAll(false);
  return areas;
}

void SurfaceBook::Drawn(const Area& area) {
  drawn_.Mark(area);
  changed_.Mark(area);
  dirty_ = true;
}

void SurfaceBook::Unknown() {
  drawn_.SetAll(true);
  changed_.SetAll(true);
}

int SurfaceBook::AddPicture(int width, int height) {
  pictures_.push_back(Picture{Area{0, 0, width, height}, false});
  return static_cast<int>(pictures_.size()) - 1;
}

bool SurfaceBook::PlacePicture(int id, int left, int top, bool visible) {
  Picture& picture = pictures_.at(static_cast<std::size_t>(id));
  if (picture.place.x == left && picture.place.y == top && picture.visible == visible) {
    return false;
  }
  if (picture.visible) changed_.Mark(picture.place);
  picture.place.x = left;
  picture.place.y = top;
  picture.visible = visible;
  if (picture.visible) changed_.Mark(picture.place);
  dirty_ = true;
  return true;
}

std::vector<Area> SurfaceBook::TakeChanged() {
  std::vector<Area> areas = changed_.Covering(kMostAreas);
  changed_.SetAll(false);
  return areas;
}

Area SurfaceBook::TakeChangedSpan() {
  Area span;
  for (const Area& area : changed_.Exact(true)) {
    if (span.Empty()) {
      span = area;
      continue;
    }
    const int right = std::max(span.x + span.w, area.x + area.w);
    const int bottom = std::max(span.y + span.h, area.y + area.h);
    span.x = std::min(span.x, area.x);
    span.y = std::min(span.y, area.y);
    span.w = right - span.x;
    span.h = bottom - span.y;
  }
  changed_.SetAll(false);
  return span;
}

}  // namespace forms

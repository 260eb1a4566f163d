// A rectangle of pixels, as the device scale hands rectangles to a back end
// and a canvas keeps what it drew.
#pragma once

#include <algorithm>

namespace forms {

// Empty when either side is 0 or less.
struct Area {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  bool Empty() const { return w <= 0 || h <= 0; }
  friend bool operator==(const Area&, const Area&) = default;
};

// The part of `a` that lies inside `b`; empty if none.
inline Area Intersection(const Area& a, const Area& b) {
  const int left = std::max(a.x, b.x), top = std::max(a.y, b.y);
  const int right = std::min(a.x + a.w, b.x + b.w), bottom = std::min(a.y + a.h, b.y + b.h);
  if (right <= left || bottom <= top) return Area{};
  return Area{left, top, right - left, bottom - top};
}

// The smallest rectangle that holds both `a` and `b`; an empty one adds
// nothing.
inline Area Bounds(const Area& a, const Area& b) {
  if (a.Empty()) return b.Empty() ? Area{} : b;
  if (b.Empty()) return a;
  const int left = std::min(a.x, b.x), top = std::min(a.y, b.y);
  const int right = std::max(a.x + a.w, b.x + b.w), bottom = std::max(a.y + a.h, b.y + b.h);
  return Area{left, top, right - left, bottom - top};
}

}  // namespace forms

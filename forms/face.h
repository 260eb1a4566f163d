// The window's text on every platform: the face it asks for by name, and
// text sizes in points at the logical 96 dpi.
#pragma once

#include <cmath>

namespace forms {

// Asked for first; each back end has its own way to a stand-in.
inline constexpr char kFaceName[] = "Lucida Console";

// The screens' dots per inch: a desktop that names more is scaled above 1.
inline constexpr int kLogicalDpi = 96;
inline constexpr int kPointsPerInch = 72;

// Sizes come in quarter points (8.25 pt), so that the arithmetic can be done
// in whole quarters, exactly.
inline int QuarterPoints(double points) {
  return static_cast<int>(std::lround(points * 4));
}

// 8.25 pt is 11 px at 96 dpi, 24 pt is 32 px.
constexpr double PointsToPixels(double points, double dpi = kLogicalDpi) {
  return points * dpi / kPointsPerInch;
}

}  // namespace forms

// The two roundings that layout relies on.
#pragma once

#include <cmath>
#include <cstdint>

namespace forms {

// Nearest integer, ties to even (48.5 -> 48, 49.5 -> 50).
inline std::int32_t Rounded(double v) {
  return static_cast<std::int32_t>(std::nearbyint(v));
}

// Rounded, then halved toward zero: centring puts a spare pixel on the right
// or at the bottom, and -5 gives -2.
inline std::int32_t HalfRounded(double v) {
  return Rounded(v) / 2;
}

}  // namespace forms

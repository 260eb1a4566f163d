// Colours of text and lines, built from red, green and blue components.
#pragma once

#include <cstdint>

namespace forms {

struct Color {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend constexpr bool operator==(Color, Color) = default;
};

// A component above 255 counts as 255: the table screen hands 256 and relies
// on it. Below 0 counts as 0.
constexpr Color RGB(int r, int g, int b) {
  auto cap = [](int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
  return Color{cap(r), cap(g), cap(b)};
}

}  // namespace forms

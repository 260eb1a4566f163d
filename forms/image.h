// A picture's pixels as the window shows them.
#pragma once

#include <cstdint>
#include <vector>

namespace forms {

// Row-major 0xAARRGGBB pixels, width * height of them.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;
};

}  // namespace forms

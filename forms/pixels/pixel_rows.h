// Memory of 32-bit device pixels, 0x00RRGGBB, as the canvas draws into it: its
// own, or a window's (SDL's shared-memory surface, a compositor's buffer).
#pragma once

#include <cstddef>
#include <cstdint>

namespace forms {

struct PixelRows {
  std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  std::ptrdiff_t pitch = 0;  // bytes from one row to the next

  std::uint32_t* Row(int y) const {
    return reinterpret_cast<std::uint32_t*>(reinterpret_cast<unsigned char*>(pixels) + y * pitch);
  }
};

// `r`, `g` and `b` as a canvas pixel: the unused top byte 0.
constexpr std::uint32_t CanvasPixel(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | std::uint32_t{b};
}

}  // namespace forms

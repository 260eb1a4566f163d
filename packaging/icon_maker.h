// The application icon in the sizes a desktop's icon theme asks for, made from
// the red teleporter picture: read from its GIF, scaled, written as PNG.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace icons {

struct Rgba {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 0;
  friend constexpr bool operator==(Rgba, Rgba) = default;
};

// Row by row, top row first.
struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<Rgba> pixels;
  Rgba At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// The first image of a GIF file on its logical screen; the transparent colour,
// if the file names one, has alpha 0. Throws std::runtime_error with the
// reason when the file cannot be read.
Bitmap ReadGif(const std::filesystem::path& path);

// The picture on a transparent square of `size` pixels, centred. A picture
// larger than the square is shrunk to fit, each icon pixel the area-weighted
// mean of the picture pixels it covers; a smaller one is enlarged by the
// largest whole factor that fits, so that the picture's pixels stay sharp, and
// the rest is a transparent border.
Bitmap IconOfSize(const Bitmap& picture, int size);

// Writes an 8-bit RGBA PNG; throws std::runtime_error on failure.
void WritePng(const Bitmap& bitmap, const std::filesystem::path& path);

}  // namespace icons

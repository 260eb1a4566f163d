// Icon making: the program's GIF reader reads the picture, libpng writes the
// icons, and the scaling in between is a plain area average.
#include "packaging/icon_maker.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>

#include "assets/gif_file.h"

namespace icons {
namespace {

// One output pixel's share of the source pixels along one axis.
struct Tap {
  int index;
  double weight;
};

// For each of `out` pixels, the source pixels it covers when `in` pixels are
// spread over it, and by how much.
std::vector<std::vector<Tap>> Taps(int in, int out) {
  // The weights are in source pixels and are not normalised: those of one output pixel add up to
  // `step`, so the caller must divide by the total. With 3 in and 2 out the step is 1.5: output 0
  // takes source 0 with weight 1 and source 1 with 0.5, output 1 takes source 1 with 0.5 and
  // source 2 with 1.
  std::vector<std::vector<Tap>> taps(static_cast<std::size_t>(out));
  const double step = static_cast<double>(in) / out;
  for (int o = 0; o < out; ++o) {
    const double begin = o * step;
    const double end = begin + step;
    // `i < in` matters for the last output pixel, whose `end` may round to just past the source.
    for (int i = static_cast<int>(std::floor(begin)); i < in && i < end; ++i) {
      const double overlap = std::min<double>(end, i + 1) - std::max<double>(begin, i);
      // Rounding can leave a sliver of a neighbour that is not really covered; the threshold drops
      // it.
      if (overlap > 1e-9) taps[static_cast<std::size_t>(o)].push_back({i, overlap});
    }
  }
  return taps;
}

std::uint8_t Channel(double value) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

}  // namespace

Bitmap ReadGif(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path.string() + ": cannot be opened");
  const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
  std::string why;
  const std::optional<assets::GifFile> gif = assets::ReadGif(bytes, why);
  if (!gif) throw std::runtime_error(path.string() + ": " + why);

  // Pixels that the frame does not cover, or marks as transparent, keep the value the vector gave
  // them.
  Bitmap bitmap{gif->screenWidth, gif->screenHeight,
                std::vector<Rgba>(static_cast<std::size_t>(gif->screenWidth) * gif->screenHeight)};
  for (int y = 0; y < gif->height; ++y) {
    for (int x = 0; x < gif->width; ++x) {
      const int sx = gif->left + x;
      const int sy = gif->top + y;
      // The frame has its own offset and size, so whatever reaches past the right or bottom edge
      // of the screen is cropped.
      if (sx >= bitmap.width || sy >= bitmap.height) continue;
      const int index = gif->indices[static_cast<std::size_t>(y * gif->width + x)];
      if (index == gif->transparent) continue;
      const std::uint32_t c = gif->colours[static_cast<std::size_t>(index)];
      bitmap.pixels[static_cast<std::size_t>(sy * bitmap.width + sx)] = {
          static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
          static_cast<std::uint8_t>(c), 255};
    }
  }
  return bitmap;
}

Bitmap IconOfSize(const Bitmap& picture, int size) {
  const int longest = std::max(picture.width, picture.height);
  // Shrinking uses the exact ratio, enlarging only whole multiples, because the integer division
  // comes before the cast: 48 pixels in a 128 icon are doubled to 96, with a margin of 16 on each
  // side.
  const double scale =
      longest > size ? static_cast<double>(size) / longest : static_cast<double>(size / longest);
  // A very thin picture would otherwise round away: 100 by 1 at size 16 gives a height of 0.16,
  // kept as 1.
  const int width = std::max(1, static_cast<int>(std::lround(picture.width * scale)));
  const int height = std::max(1, static_cast<int>(std::lround(picture.height * scale)));
  const int left = (size - width) / 2;
  const int top = (size - height) / 2;

  const auto columns = Taps(picture.width, width);
  const auto rows = Taps(picture.height, height);
  Bitmap icon{size, size, std::vector<Rgba>(static_cast<std::size_t>(size) * size)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Colours are averaged weighted by their alpha, so that a transparent
      // pixel's colour never tints its neighbours.
      double r = 0, g = 0, b = 0, a = 0, area = 0;
      for (const Tap& row : rows[static_cast<std::size_t>(y)]) {
        for (const Tap& column : columns[static_cast<std::size_t>(x)]) {
          const Rgba p = picture.At(column.index, row.index);
          const double w = row.weight * column.weight;
          const double wa = w * p.a;
          r += wa * p.r;
          g += wa * p.g;
          b += wa * p.b;
          a += wa;
          area += w;
        }
      }
      Rgba& out = icon.pixels[static_cast<std::size_t>((top + y) * size + left + x)];
      // Colour is divided by the summed alpha, alpha by the area. Half opaque red and half fully
      // transparent gives red 255 with alpha 128. When `a` is 0 the pixel stays as it was created,
      // which also avoids dividing by zero.
      if (a > 0) out = {Channel(r / a), Channel(g / a), Channel(b / a), Channel(a / area)};
    }
  }
  return icon;
}

void WritePng(const Bitmap& bitmap, const std::filesystem::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(bitmap.width);
  image.height = static_cast<png_uint_32>(bitmap.height);
  image.format = PNG_FORMAT_RGBA;
  // The row stride of 0 tells libpng that rows are packed without gaps, so `pixels` must hold
  // width times height entries of four bytes in RGBA order.
  if (png_image_write_to_file(&image, path.c_str(), 0, bitmap.pixels.data(), 0, nullptr) == 0) {
    const std::string reason = image.message;
    png_image_free(&image);
    throw std::runtime_error(path.string() + ": " + reason);
  }
}

}  // namespace icons

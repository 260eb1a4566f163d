// The icons in the unpacked package (MINDPEEK_PACKAGE_ROOT) are the red
// teleporter picture: judged by the picture's own rules (its rings, ramp and
// dark centre), not by the code that made them.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/artwork.h"

namespace {

namespace fs = std::filesystem;

struct Rgba {
  int r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// The red picture's colour at a level of its ramp; green and blue stay at
// level 0's.
Rgba Level(int level) {
  return {assets::kRedBlueRamp[static_cast<std::size_t>(level)], 2, 4, 255};
}

constexpr int kSide = assets::kPictureSide;
// Rings whose every pixel has the ring's own level, k + 1.
constexpr std::array<int, 8> kSolidRings = {1, 3, 5, 7, 9, 11, 13, 14};

struct Icon {
  int size = 0;
  std::vector<Rgba> pixels;
  Rgba At(int x, int y) const { return pixels[static_cast<std::size_t>(y * size + x)]; }
};

Icon Load(int size) {
  const char* root = std::getenv("MINDPEEK_PACKAGE_ROOT");
  if (root == nullptr) throw std::runtime_error("MINDPEEK_PACKAGE_ROOT is not set");
  const std::string square = std::to_string(size) + "x" + std::to_string(size);
  const fs::path path = fs::path(root) / "usr/share/icons/hicolor" / square / "apps/mindpeek.png";
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
    throw std::runtime_error(path.string() + ": " + image.message);
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr) == 0) {
    throw std::runtime_error(path.string() + ": " + image.message);
  }
  if (image.width != static_cast<unsigned>(size) || image.height != static_cast<unsigned>(size)) {
    throw std::runtime_error(path.string() + ": not " + square);
  }
  Icon icon{size, {}};
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    icon.pixels.push_back({bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]});
  }
  return icon;
}

// The ring a picture pixel belongs to, 15 for the centre, -1 for the margin.
int RingOf(int x, int y) {
  if (x == kSide - 1 || y == kSide - 1) return -1;
  return std::min({x, y, kSide - 2 - x, kSide - 2 - y, 15});
}

// Icons at least as large as the picture show it pixel for pixel, enlarged by
// a whole factor and centred in a transparent border.
TEST(PackageIcons, LargeIconsAreTheRedPicturePixelForPixel) {
  struct Case {
    int size, factor, border;
  };
  for (const Case c : {Case{128, 1, 1}, Case{256, 2, 2}}) {
    const Icon icon = Load(c.size);
    long wrong = 0;
    for (int y = 0; y < c.size; ++y) {
      for (int x = 0; x < c.size; ++x) {
        const int px = (x - c.border) / c.factor;
        const int py = (y - c.border) / c.factor;
        const bool inside = x >= c.border && y >= c.border && px < kSide && py < kSide;
        if (!inside) {
          wrong += icon.At(x, y).a == 0 ? 0 : 1;
          continue;
        }
        const int ring = RingOf(px, py);
        const bool solid =
            std::find(kSolidRings.begin(), kSolidRings.end(), ring) != kSolidRings.end();
        if (ring == -1 || ring == 15) {
          wrong += icon.At(x, y) == Level(0) ? 0 : 1;
        } else if (solid) {
          wrong += icon.At(x, y) == Level(ring + 1) ? 0 : 1;
        } else {
          // A speckled ring mixes its level with its neighbours'.
          const Rgba p = icon.At(x, y);
          const bool near = p.r >= Level(std::max(ring, 0)).r && p.r <= Level(ring + 2).r;
          wrong += near && p.g == 2 && p.b == 4 && p.a == 255 ? 0 : 1;
        }
      }
    }
    EXPECT_EQ(wrong, 0) << c.size << "x" << c.size;
  }
}

// Smaller icons are the picture shrunk: opaque, the dark centre, and a red
// frame that brightens towards its inner edge.
TEST(PackageIcons, SmallIconsAreTheRedPictureShrunk) {
  for (const int size : {16, 22, 24, 32, 48, 64}) {
    const Icon icon = Load(size);
    for (const Rgba& p : icon.pixels) ASSERT_EQ(p.a, 255) << size << "x" << size;
    EXPECT_EQ(icon.At(size / 2, size / 2), Level(0)) << size << "x" << size;

    // Along the middle row from the left edge: the brightest pixel is deep
    // red and lies in the frame, past its outer half.
    const int row = size / 2;
    const double frame = 15.0 * size / kSide;
    int brightest = 0;
    for (int x = 0; x < size / 2; ++x) {
      if (icon.At(x, row).r > icon.At(brightest, row).r) brightest = x;
    }
    const Rgba top = icon.At(brightest, row);
    EXPECT_GT(top.r, 150) << size << "x" << size;
    EXPECT_LT(top.g, 10) << size << "x" << size;
    EXPECT_LT(top.b, 10) << size << "x" << size;
    EXPECT_GE(brightest, frame / 2 - 1) << size << "x" << size;
    EXPECT_LE(brightest, frame + 1) << size << "x" << size;
    EXPECT_LT(icon.At(0, row).r, top.r / 2) << size << "x" << size;
  }
}

}  // namespace

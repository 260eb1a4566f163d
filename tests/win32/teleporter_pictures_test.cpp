// The embedded teleporter pictures as Windows decodes them: every pixel must
// be the colour of its level, ring by ring, as the artwork lays them out.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "forms/win32/picture_decoder.h"
#include "tests/support/teleporter_artwork.h"

namespace forms::win32 {
namespace {

using testing_support::kSide;
using testing_support::Mix;

struct Teleporter {
  const char* name;
  int index;                          // the order of assets::TeleporterGif
  int shift;                          // where the ramp's channel lies in 0xRRGGBB
  std::array<std::uint8_t, 16> ramp;  // the channel's value by level
  std::map<int, Mix> speckle;         // the rings that are not solid
};

const Teleporter kTeleporters[] = {
    {"Red", 0, 16, assets::kRedBlueRamp, testing_support::kRedBlueSpeckle},
    {"Green", 1, 8, assets::kGreenRamp, testing_support::kGreenSpeckle},
    {"Blue", 2, 0, assets::kRedBlueRamp, testing_support::kRedBlueSpeckle},
};

// Level `level` of a picture as an opaque pixel: the ramp in its channel, the
// other two channels as in level 0, RGB(4, 2, 4).
std::uint32_t Colour(const Teleporter& t, int level) {
  const std::uint32_t others = 0x040204u & ~(0xFFu << t.shift);
  return 0xFF000000u | others | std::uint32_t{t.ramp[static_cast<size_t>(level)]} << t.shift;
}

// Each pixel's level, or -1 where the colour is none of the picture's.
std::vector<int> Levels(const Teleporter& t, const Image& image) {
  std::vector<int> levels;
  for (std::uint32_t pixel : image.argb) {
    int level = -1;
    for (int l = 0; l < 16 && level < 0; ++l) {
      if (pixel == Colour(t, l)) level = l;
    }
    levels.push_back(level);
  }
  return levels;
}

Image Decoded(int index) {
  std::string why;
  std::optional<Image> image = DecodePicture(assets::TeleporterGif(index), why);
  EXPECT_TRUE(image) << why;
  return image ? *image : Image{};
}

class TeleporterPictureTest : public ::testing::TestWithParam<Teleporter> {};

TEST_P(TeleporterPictureTest, EveryPixelIsItsLevelsColourRingByRing) {
  const Teleporter& t = GetParam();
  const Image image = Decoded(t.index);
  ASSERT_EQ(image.width, kSide);
  ASSERT_EQ(image.height, kSide);
  const std::vector<int> levels = Levels(t, image);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const std::size_t i = static_cast<size_t>(y * kSide + x);
      ASSERT_GE(levels[i], 0) << std::hex << "colour " << image.argb[i] << std::dec << " at (" << x
                              << ", " << y << ")";
    }
  }
  testing_support::ExpectRingRules(levels, t.speckle);
}

INSTANTIATE_TEST_SUITE_P(Teleporters, TeleporterPictureTest, ::testing::ValuesIn(kTeleporters),
                         [](const ::testing::TestParamInfo<Teleporter>& param) {
                           return std::string(param.param.name);
                         });

TEST(TeleporterPicturesTest, RedAndBlueAreOneImageInTwoColourings) {
  const std::vector<int> red = Levels(kTeleporters[0], Decoded(0));
  const std::vector<int> green = Levels(kTeleporters[1], Decoded(1));
  const std::vector<int> blue = Levels(kTeleporters[2], Decoded(2));
  EXPECT_EQ(red, blue);
  EXPECT_NE(red, green);
}

TEST(TeleporterPicturesTest, AFileCutAnywhereInItsPixelsIsRefused) {
  // Cut inside the image, a file must not come out as a picture with a hole.
  // Only the last two bytes (the end of the image data and the trailer) carry
  // no pixels: without them the picture is still whole.
  const std::span<const unsigned char> whole = assets::TeleporterGif(0);
  for (size_t size = 0; size + 2 < whole.size(); ++size) {
    std::string why;
    EXPECT_FALSE(DecodePicture(whole.first(size), why)) << size << " of " << whole.size();
  }
}

}  // namespace
}  // namespace forms::win32

// The three committed teleporter pictures, read through giflib
// (assets/gif_file.h) and checked pixel by pixel against the ring rules and
// the speckle counts; then the program's own decoding of the embedded copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "assets/gif_file.h"
#include "tests/assets/committed_file.h"
#include "tests/support/teleporter_artwork.h"

namespace {

using testing_support::kLast;
using testing_support::kSide;
using testing_support::Mix;

// The picture as read from its file.
struct Gif {
  std::vector<unsigned char> bytes;
  assets::GifFile file;
  std::vector<int> levels;  // row-major colour indices, when the image is the whole picture
};

Gif ReadGif(const std::string& name) {
  Gif gif;
  gif.bytes = assets_test::ReadBytes(assets_test::CommittedPath(name));
  std::string why;
  const std::optional<assets::GifFile> file = assets::ReadGif(gif.bytes, why);
  if (!file) {
    ADD_FAILURE() << name << ": " << why;
    return gif;
  }
  gif.file = *file;
  if (file->width == kSide && file->height == kSide) {
    gif.levels.assign(file->indices.begin(), file->indices.end());
  }
  return gif;
}

struct PictureCase {
  const char* name;
  const char* file;
  int index;  // picSq index and TeleporterPictures() order
  std::array<std::uint32_t, 16> ramp;
  std::map<int, Mix> speckle;  // the rings that are not solid
};

std::array<std::uint32_t, 16> Ramp(int shift, const std::array<std::uint8_t, 16>& levels) {
  std::array<std::uint32_t, 16> values{};
  for (std::size_t level = 0; level < values.size(); ++level) {
    values[level] = (0x040204u & ~(0xFFu << shift)) | std::uint32_t{levels[level]} << shift;
  }
  return values;
}

const PictureCase kPictures[] = {
    {"Red", "teleporter_red.gif", 0, Ramp(16, assets::kRedBlueRamp),
     testing_support::kRedBlueSpeckle},
    {"Green", "teleporter_green.gif", 1, Ramp(8, assets::kGreenRamp),
     testing_support::kGreenSpeckle},
    {"Blue", "teleporter_blue.gif", 2, Ramp(0, assets::kRedBlueRamp),
     testing_support::kRedBlueSpeckle},
};

void PrintTo(const PictureCase& picture, std::ostream* out) {
  *out << picture.file;
}

// A ring's pixels in order round the square.
std::vector<int> Walk(int ring) {
  const int low = ring;
  const int high = kLast - ring;
  std::vector<int> pixels;
  for (int x = low; x < high; ++x) pixels.push_back(low * kSide + x);
  for (int y = low; y < high; ++y) pixels.push_back(y * kSide + high);
  for (int x = high; x > low; --x) pixels.push_back(high * kSide + x);
  for (int y = high; y > low; --y) pixels.push_back(y * kSide + low);
  return pixels;
}

class PictureTest : public testing::TestWithParam<PictureCase> {
 protected:
  void SetUp() override {
    gif_ = ReadGif(GetParam().file);
    ASSERT_EQ(gif_.levels.size(), std::size_t{kSide * kSide});
  }

  Gif gif_;
};

TEST_P(PictureTest, IsOneStillOpaqueGif87aPictureOfSixteenColours) {
  const std::vector<unsigned char>& b = gif_.bytes;
  ASSERT_GE(b.size(), std::size_t{13});
  EXPECT_EQ(std::string(b.begin(), b.begin() + 6), "GIF87a");
  // Logical screen: 126 x 126, a global table of 2^(3+1) entries, background 0.
  EXPECT_EQ(b[6] | b[7] << 8, kSide);
  EXPECT_EQ(b[8] | b[9] << 8, kSide);
  EXPECT_EQ(b[10] & 0x80, 0x80);
  EXPECT_EQ(b[10] & 0x07, 3);
  EXPECT_EQ(b[11], 0);

  const assets::GifFile& file = gif_.file;
  EXPECT_EQ(file.screenWidth, kSide);
  EXPECT_EQ(file.screenHeight, kSide);
  EXPECT_FALSE(file.localTable);  // so its colours are the global table's
  EXPECT_EQ(file.colours.size(), std::size_t{16});
  EXPECT_EQ(file.background, 0);
  EXPECT_EQ(file.imageCount, 1);
  EXPECT_FALSE(file.interlaced);
  // No extension at all, so no graphics control block and no transparency.
  EXPECT_EQ(file.extensionCount, 0);
}

TEST_P(PictureTest, ColoursAreTheRampByLevel) {
  EXPECT_EQ(gif_.file.colours,
            std::vector<std::uint32_t>(GetParam().ramp.begin(), GetParam().ramp.end()));
}

TEST_P(PictureTest, EveryPixelFollowsTheRingRules) {
  testing_support::ExpectRingRules(gif_.levels, GetParam().speckle);
  const std::set<int> used(gif_.levels.begin(), gif_.levels.end());
  EXPECT_EQ(used.size(), std::size_t{16}) << "every colour occurs";
}

// A generator that laid the speckle down in blocks would keep the counts but
// show a band; scattered pixels of one level seldom sit side by side.
TEST_P(PictureTest, SpeckleIsScatteredAlongItsRing) {
  for (const auto& [ring, mix] : GetParam().speckle) {
    const int solid = ring + 1;
    std::map<int, int> longest;
    int run = 0;
    int previous = -1;
    for (const int pixel : Walk(ring)) {
      const int level = gif_.levels[static_cast<std::size_t>(pixel)];
      run = level == previous ? run + 1 : 1;
      previous = level;
      longest[level] = std::max(longest[level], run);
    }
    for (const auto& [level, count] : mix) {
      if (level == solid) continue;
      EXPECT_LE(longest[level], std::max(3, count / 4)) << "ring " << ring << ", level " << level;
    }
  }
}

TEST_P(PictureTest, ProgramShowsTheCommittedPixels) {
  const std::vector<unsigned char>& committed = gif_.bytes;
  const std::span<const unsigned char> embedded = assets::TeleporterGif(GetParam().index);
  EXPECT_TRUE(std::equal(embedded.begin(), embedded.end(), committed.begin(), committed.end()))
      << "the embedded file is not the committed one";

  const forms::Image picture =
      assets::TeleporterPictures()[static_cast<std::size_t>(GetParam().index)];
  ASSERT_EQ(picture.width, assets::kPictureSide);
  ASSERT_EQ(picture.height, assets::kPictureSide);
  ASSERT_EQ(picture.argb.size(), gif_.levels.size());
  for (std::size_t i = 0; i < picture.argb.size(); ++i) {
    ASSERT_EQ(picture.argb[i],
              0xFF000000u | GetParam().ramp[static_cast<std::size_t>(gif_.levels[i])])
        << "pixel " << i;
  }
  EXPECT_EQ(picture.argb[62 * kSide + 62], 0xFF040204u) << "the centre is opaque near black";
}

INSTANTIATE_TEST_SUITE_P(Teleporters, PictureTest, testing::ValuesIn(kPictures),
                         [](const testing::TestParamInfo<PictureCase>& param) {
                           return std::string(param.param.name);
                         });

TEST(TeleporterPictures, RedAndBlueAreOneImageAndGreenHasItsOwnSpeckle) {
  const Gif red = ReadGif("teleporter_red.gif");
  const Gif green = ReadGif("teleporter_green.gif");
  const Gif blue = ReadGif("teleporter_blue.gif");
  ASSERT_EQ(red.levels.size(), std::size_t{kSide * kSide});
  EXPECT_EQ(red.levels, blue.levels);
  EXPECT_NE(red.levels, green.levels);
  for (std::size_t level = 0; level < 16; ++level) {
    EXPECT_EQ(red.file.colours.at(level) >> 16, blue.file.colours.at(level) & 0xFF)
        << "level " << level;
    EXPECT_EQ(red.file.colours.at(level) & 0x00FF00, blue.file.colours.at(level) & 0x00FF00);
  }
}

// Broken pictures end the program with one line rather than showing garbage.
TEST(TeleporterPicturesDeathTest, BrokenFileEndsTheProgram) {
  const std::vector<unsigned char> real =
      assets_test::ReadBytes(assets_test::CommittedPath("teleporter_red.gif"));
  const std::vector<std::vector<unsigned char>> broken = {
      {},
      {'P', 'N', 'G', '8', '9', 'a', 0x7E, 0x00, 0x7E, 0x00, 0xF3, 0x00, 0x00},
      std::vector<unsigned char>(real.begin(), real.begin() + 200),  // cut inside the image
  };
  for (const std::vector<unsigned char>& bytes : broken) {
    SCOPED_TRACE(bytes.size());
    EXPECT_EXIT(assets::DecodeGif(bytes), testing::ExitedWithCode(1),
                "^mindpeek: cannot decode a teleporter picture: .+\n$");
  }
}

}  // namespace

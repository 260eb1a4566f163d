// The committed window icon, field by field, and the program's decoding of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "assets/assets.h"
#include "tests/assets/committed_file.h"

namespace {

// Checks the icon file byte by byte against the layout these offsets describe, then checks that
// the program embeds the same bytes and decodes them correctly. Each offset builds on the one
// before, from 22 up to a file size of 766, so a change to one part moves all that follow. The
// tests that index into the file first assert its size. The decoder is tried on the real file, on
// a copy with one visible pixel, and on broken input.
constexpr std::size_t kImage = 22;                  // after the directory and its one entry
constexpr std::size_t kPalette = kImage + 40;       // after the bitmap header
constexpr std::size_t kColourData = kPalette + 64;  // 16 colours, 4 bytes each
constexpr std::size_t kMask = kColourData + 512;    // 32 rows of 16 bytes
constexpr std::size_t kEnd = kMask + 128;           // 32 rows of 4 bytes

std::vector<unsigned char> CommittedIcon() {
  return assets_test::ReadBytes(assets_test::CommittedPath("window_icon.ico"));
}

std::uint32_t Field(const std::vector<unsigned char>& bytes, std::size_t offset, int size) {
  std::uint32_t value = 0;
  // Little-endian: starting at the last byte puts the first one lowest, so 16 00 00 00 in hex
  // gives 22. At most 4 bytes fit the result, and at() throws if the file is too short.
  for (int i = size - 1; i >= 0; --i)
    value = value << 8 | bytes.at(offset + static_cast<std::size_t>(i));
  return value;
}

TEST(WindowIconFile, HeadersDescribeOne32By32SixteenColourImage) {
  const std::vector<unsigned char> icon = CommittedIcon();
  ASSERT_EQ(icon.size(), kEnd);
  struct FieldCase {
    const char* name;
    std::size_t offset;
    int size;
    std::uint32_t value;
  };
  // The image size comes to 766 - 22 = 744, which is the header's 40, the palette's 64, the colour
  // data's 512 and the mask's 128.
  const FieldCase fields[] = {
      {"directory: reserved", 0, 2, 0},
      {"directory: type icon", 2, 2, 1},
      {"directory: image count", 4, 2, 1},
      {"entry: width", 6, 1, 32},
      {"entry: height", 7, 1, 32},
      {"entry: colour count", 8, 1, 16},
      {"entry: reserved", 9, 1, 0},
      {"entry: planes", 10, 2, 1},
      {"entry: bits a pixel", 12, 2, 4},
      {"entry: image size", 14, 4, kEnd - kImage},
      {"entry: image offset", 18, 4, kImage},
      {"bitmap: header size", kImage, 4, 40},
      {"bitmap: width", kImage + 4, 4, 32},
      {"bitmap: height of colour data and mask", kImage + 8, 4, 64},
      {"bitmap: planes", kImage + 12, 2, 1},
      {"bitmap: bits a pixel", kImage + 14, 2, 4},
      {"bitmap: uncompressed", kImage + 16, 4, 0},
      {"bitmap: colours used, 0 for all 16", kImage + 32, 4, 0},
  };
  for (const FieldCase& field : fields) {
    EXPECT_EQ(Field(icon, field.offset, field.size), field.value) << field.name;
  }
}

TEST(WindowIconFile, StandardPaletteIndexZeroEverywhereAndMaskSetEverywhere) {
  const std::vector<unsigned char> icon = CommittedIcon();
  ASSERT_EQ(icon.size(), kEnd);
  // The 16 colours of Windows as 0xRRGGBB; stored blue, green, red, 0.
  const std::uint32_t windows[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                     0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                     0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  for (std::size_t i = 0; i < 16; ++i) {
    // Read as a little-endian number, the stored bytes 00 00 80 00 become 0x800000, so the table
    // can be written in the usual red, green, blue order.
    EXPECT_EQ(Field(icon, kPalette + 4 * i, 4), windows[i]) << "colour " << i;
  }
  EXPECT_TRUE(std::all_of(icon.begin() + kColourData, icon.begin() + kMask,
                          [](unsigned char b) { return b == 0x00; }));
  // A set mask bit means a transparent pixel, so this icon shows nothing.
  EXPECT_TRUE(
      std::all_of(icon.begin() + kMask, icon.end(), [](unsigned char b) { return b == 0xFF; }));
}

TEST(WindowIcon, IsTheEmbeddedFileFullyTransparent) {
  const std::vector<unsigned char> committed = CommittedIcon();
  const std::span<const unsigned char> embedded = assets::WindowIconIco();
  // With both ends given, equal also fails when the lengths differ.
  EXPECT_TRUE(std::equal(embedded.begin(), embedded.end(), committed.begin(), committed.end()));

  const forms::Image icon = assets::WindowIcon();
  ASSERT_EQ(icon.width, 32);
  ASSERT_EQ(icon.height, 32);
  ASSERT_EQ(icon.argb.size(), std::size_t{1024});
  // The top byte is alpha.
  EXPECT_TRUE(std::all_of(icon.argb.begin(), icon.argb.end(),
                          [](std::uint32_t p) { return p >> 24 == 0; }));
}

// An icon that shows one pixel: the decoder must find it at the top left,
// though rows are stored bottom up and two pixels share a byte.
TEST(WindowIcon, DecoderReadsRowsBottomUpAndHighNibbleFirst) {
  std::vector<unsigned char> icon = CommittedIcon();
  ASSERT_EQ(icon.size(), kEnd);
  // The last stored row is the top one; its colours start 31 * 16 = 496 bytes into the colour data
  // and its mask 31 * 4 = 124 bytes into the mask.
  const std::size_t topRow = 31;
  // The high nibble, 0, is pixel 0 and the low nibble, 9, is pixel 1. A decoder that swapped them
  // would put the red at pixel 0.
  icon[kColourData + topRow * 16] = 0x09;  // pixel (1, 0): colour 9, red
  // 0xBF is 10111111 in binary: the highest bit belongs to pixel 0, the cleared one next to it to
  // pixel 1.
  icon[kMask + topRow * 4] = 0xBF;         // ... and its mask bit cleared

  const forms::Image decoded = assets::DecodeIco(icon);
  ASSERT_EQ(decoded.argb.size(), std::size_t{1024});
  EXPECT_EQ(decoded.argb[1], 0xFFFF0000u);
  // Masked pixels must be zero as a whole, not just in alpha.
  EXPECT_EQ(std::count(decoded.argb.begin(), decoded.argb.end(), 0u), 1023);
}

TEST(WindowIconDeathTest, BrokenFileEndsTheProgram) {
  const std::vector<unsigned char> real = CommittedIcon();
  // These are 0, 638 and 6 bytes long, so the size in the trace tells which one failed. The last
  // has type 2 where an icon has 1.
  const std::vector<std::vector<unsigned char>> broken = {
      {},
      std::vector<unsigned char>(real.begin(), real.begin() + kMask),  // no mask
      {0, 0, 2, 0, 1, 0},                                              // a cursor directory
  };
  for (const std::vector<unsigned char>& bytes : broken) {
    SCOPED_TRACE(bytes.size());
    // The decoder runs in a child process, so its exit does not end the test run; the pattern is
    // matched against what it wrote to stderr and asks for some reason after the colon.
    EXPECT_EXIT(assets::DecodeIco(bytes), testing::ExitedWithCode(1),
                "^mindpeek: cannot decode the window icon: .+\n$");
  }
}

}  // namespace

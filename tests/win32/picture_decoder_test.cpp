// The system's decoder reads the GIF87a pictures the program carries: a tiny
// picture built here, byte by byte, must come out pixel for pixel.
#include "forms/win32/picture_decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace forms::win32 {
namespace {

// LZW codes of `bits` bits each, packed from the lowest bit up.
std::vector<std::uint8_t> PackCodes(std::initializer_list<int> codes, int bits) {
  std::vector<std::uint8_t> bytes;
  int used = 0;
  for (int code : codes) {
    for (int bit = 0; bit < bits; ++bit, ++used) {
      if (used % 8 == 0) bytes.push_back(0);
      if (code & (1 << bit)) bytes.back() |= static_cast<std::uint8_t>(1 << (used % 8));
    }
  }
  return bytes;
}

// A 3 x 2 GIF87a of four colours: row 0 is colours 0 1 2, row 1 is 3 2 1.
std::vector<std::uint8_t> TinyGif() {
  std::vector<std::uint8_t> gif = {
      'G',  'I', 'F', '8', '7', 'a',  // signature and version
      3,    0,   2,   0,              // logical screen 3 x 2
      0x91,                    // global colour table of 4 entries (size field 1), 2 bits of colour
      0,                       // background colour index
      0,                       // no aspect ratio
      4,    2,   4,            // 0: near black, the pictures' level 0
      252,  2,   4,            // 1: red
      4,    254, 4,            // 2: green
      4,    2,   252,          // 3: blue
      0x2C, 0,   0,   0,   0,  // image at (0, 0)
      3,    0,   2,   0,       // 3 x 2
      0,                       // no local colour table, not interlaced
      2,                       // LZW minimum code size: codes start 3 bits wide
  };
  // Clear (4) before every two pixels keeps every code 3 bits wide; 5 ends.
  const std::vector<std::uint8_t> data = PackCodes({4, 0, 1, 4, 2, 3, 4, 2, 1, 5}, 3);
  gif.push_back(static_cast<std::uint8_t>(data.size()));
  gif.insert(gif.end(), data.begin(), data.end());
  gif.push_back(0);     // end of the image data
  gif.push_back(0x3B);  // trailer
  return gif;
}

TEST(PictureDecoderTest, DecodesAGif87aPixelForPixel) {
  std::string why;
  const std::vector<std::uint8_t> gif = TinyGif();
  const std::optional<Image> image = DecodePicture(gif, why);
  ASSERT_TRUE(image) << why;
  EXPECT_EQ(image->width, 3);
  EXPECT_EQ(image->height, 2);
  const std::vector<std::uint32_t> expected = {
      0xFF040204u, 0xFFFC0204u, 0xFF04FE04u,  //
      0xFF0402FCu, 0xFF04FE04u, 0xFFFC0204u,  //
  };
  EXPECT_EQ(image->argb, expected);
}

TEST(PictureDecoderTest, RefusesWhatIsNoPicture) {
  std::vector<std::uint8_t> truncated = TinyGif();
  truncated.resize(10);  // the header, no colour table and no image
  const std::vector<std::uint8_t> text = {'n', 'o', 't', ' ', 'a', ' ', 'G', 'I', 'F'};
  for (const std::vector<std::uint8_t>& bytes : {std::vector<std::uint8_t>{}, text, truncated}) {
    std::string why;
    EXPECT_FALSE(DecodePicture(bytes, why)) << bytes.size() << " bytes";
    EXPECT_FALSE(why.empty()) << bytes.size() << " bytes";
  }
}

}  // namespace
}  // namespace forms::win32

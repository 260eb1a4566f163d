// Decodes the embedded pictures (GIF, read by gif_file.cpp) and the embedded
// icon (ICO) into the pixels the window shows.
#include "assets/assets.h"

#include <cstdint>
#include <optional>
#include <string>

#include "assets/gif_file.h"
#include "forms/fatal.h"

namespace assets {
namespace {

constexpr const char* kGifFailure = "cannot decode a teleporter picture";
constexpr const char* kIcoFailure = "cannot decode the window icon";

// Little-endian fields of an icon file, every read checked against its end.
class IcoReader {
 public:
  // Keeps a view, not a copy: the file's bytes must outlive the reader.
  explicit IcoReader(std::span<const unsigned char> bytes) : bytes_(bytes) {}

  std::uint32_t Read(std::size_t offset, int size) const {
    // The offset is compared first so that the subtraction cannot wrap below zero; adding size to
    // the offset instead could overflow for a huge offset taken from the file.
    if (offset > bytes_.size() || bytes_.size() - offset < static_cast<std::size_t>(size)) {
      forms::Die(kIcoFailure, "the file is cut short");
    }
    std::uint32_t value = 0;
    // Goes from the last byte down, so the first one ends lowest: 28 00 00 00 gives 0x28, or 40. A
    // size above 4 would push bytes out of the value.
    for (int i = size - 1; i >= 0; --i)
      value = value << 8 | bytes_[offset + static_cast<std::size_t>(i)];
    return value;
  }

 private:
  std::span<const unsigned char> bytes_;
};

}  // namespace

forms::Image DecodeGif(std::span<const unsigned char> bytes) {
  std::string why;
  const std::optional<GifFile> gif = ReadGif(bytes, why);
  if (!gif) forms::Die(kGifFailure, "the embedded GIF does not read: %s", why);
  // An image smaller than the logical screen, or shifted on it, would leave pixels without a
  // colour. The size is not compared with kPictureSide here.
  if (gif->left != 0 || gif->top != 0 || gif->width != gif->screenWidth ||
      gif->height != gif->screenHeight) {
    forms::Die(kGifFailure, "the image does not fill the picture");
  }
  forms::Image picture{gif->width, gif->height, {}};
  picture.argb.reserve(gif->indices.size());
  for (const std::uint8_t index : gif->indices) {
    // Needs no range check, as ReadGif promises that every index names a colour. The top byte
    // makes each pixel opaque.
    picture.argb.push_back(0xFF000000u | gif->colours[index]);
  }
  return picture;
}

forms::Image DecodeIco(std::span<const unsigned char> bytes) {
  const IcoReader ico(bytes);
  // The directory: reserved 0, type 1 (icon), at least one image; the first
  // image is the one shown.
  if (ico.Read(0, 2) != 0 || ico.Read(2, 2) != 1 || ico.Read(4, 2) < 1) {
    forms::Die(kIcoFailure, "the file is not an icon");
  }
  // The directory's head takes 6 bytes, and the image's offset stands 12 bytes into the first
  // entry, so it is read at byte 18.
  const std::size_t image = ico.Read(6 + 12, 4);
  // The image's bitmap header; its height counts the colour rows and the mask.
  const std::size_t headerSize = ico.Read(image, 4);
  // Taken as signed, so that a negative size fails the test below instead of passing for a huge
  // one.
  const auto width = static_cast<std::int32_t>(ico.Read(image + 4, 4));
  const auto doubleHeight = static_cast<std::int32_t>(ico.Read(image + 8, 4));
  // The limits also bound the memory and the products below: at most 256 x 256 pixels, the stored
  // height being twice the real one.
  if (headerSize < 40 || width <= 0 || width > 256 || doubleHeight <= 0 || doubleHeight > 512 ||
      doubleHeight % 2 != 0) {
    forms::Die(kIcoFailure, "the image header is not one of an icon");
  }
  if (ico.Read(image + 14, 2) != 4 || ico.Read(image + 16, 4) != 0) {
    forms::Die(kIcoFailure, "only uncompressed 16-colour icons are read");
  }
  const int height = doubleHeight / 2;
  std::size_t paletteSize = ico.Read(image + 32, 4);
  // Zero stands for the full palette, which at 4 bits a pixel is 16 colours.
  if (paletteSize == 0) paletteSize = 16;
  if (paletteSize > 16) forms::Die(kIcoFailure, "the palette is too long");

  const std::size_t palette = image + headerSize;
  const std::size_t colourData = palette + 4 * paletteSize;
  // Rows are padded to whole groups of 4 bytes: 32 pixels of 4 bits take 16 bytes, 33 take 20. The
  // mask, at one bit a pixel, takes 4 and 8.
  const std::size_t colourStride = (static_cast<std::size_t>(width) * 4 + 31) / 32 * 4;
  const std::size_t mask = colourData + colourStride * static_cast<std::size_t>(height);
  const std::size_t maskStride = (static_cast<std::size_t>(width) + 31) / 32 * 4;

  forms::Image icon{width, height, {}};
  icon.argb.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    // Rows are stored from the bottom up.
    const auto row = static_cast<std::size_t>(height - 1 - y);
    for (int x = 0; x < width; ++x) {
      const auto column = static_cast<std::size_t>(x);
      const std::uint32_t maskByte = ico.Read(mask + row * maskStride + column / 8, 1);
      const std::uint32_t pair = ico.Read(colourData + row * colourStride + column / 2, 1);
      // Two pixels share a byte, the left one in the high half: 0x3A is colour 3, then colour 10.
      const std::uint32_t index = column % 2 == 0 ? pair >> 4 : pair & 0x0F;
      // Tested before the mask, so even a pixel that would be transparent must name a colour of
      // the palette.
      if (index >= paletteSize) forms::Die(kIcoFailure, "a pixel has no colour in the palette");
      // The highest bit is the leftmost pixel: column 9 is bit 6 of the row's second byte. A set
      // bit hides the pixel, whatever its colour.
      if (maskByte >> (7 - column % 8) & 1) {
        icon.argb.push_back(0x00000000u);
      } else {
        // RGBQUAD: blue, green, red, unused.
        icon.argb.push_back(0xFF000000u | ico.Read(palette + 4 * index, 3));
      }
    }
  }
  return icon;
}

std::array<forms::Image, 3> TeleporterPictures() {
  return {DecodeGif(TeleporterGif(0)), DecodeGif(TeleporterGif(1)), DecodeGif(TeleporterGif(2))};
}

forms::Image WindowIcon() {
  return DecodeIco(WindowIconIco());
}

}  // namespace assets

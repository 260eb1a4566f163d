// Decodes the embedded pictures (GIF, through giflib) and the embedded icon
// (ICO) into the pixels the window shows.
#include "assets/assets.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "forms/fatal.h"

namespace assets {
namespace {

constexpr const char* kGifFailure = "cannot decode a teleporter picture";
constexpr const char* kIcoFailure = "cannot decode the window icon";

// giflib reads the embedded bytes through this.
struct MemoryReader {
  std::span<const unsigned char> bytes;
  std::size_t offset = 0;
};

int ReadFromMemory(GifFileType* gif, GifByteType* into, int wanted) {
  auto* reader = static_cast<MemoryReader*>(gif->UserData);
  const std::size_t left = reader->bytes.size() - reader->offset;
  const std::size_t count = std::min(left, static_cast<std::size_t>(std::max(wanted, 0)));
  if (count > 0) std::memcpy(into, reader->bytes.data() + reader->offset, count);
  reader->offset += count;
  return static_cast<int>(count);
}

[[noreturn]] void GifFailed(GifFileType* gif, const char* why) {
  int error = 0;
  DGifCloseFile(gif, &error);
  forms::Die(kGifFailure, why);
}

// Little-endian fields of an icon file, every read checked against its end.
class IcoReader {
 public:
  explicit IcoReader(std::span<const unsigned char> bytes) : bytes_(bytes) {}

  std::uint32_t Read(std::size_t offset, int size) const {
    if (offset > bytes_.size() || bytes_.size() - offset < static_cast<std::size_t>(size)) {
      forms::Die(kIcoFailure, "the file is cut short");
    }
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
      value = value << 8 | bytes_[offset + static_cast<std::size_t>(i)];
    return value;
  }

 private:
  std::span<const unsigned char> bytes_;
};

}  // namespace

forms::Image DecodeGif(std::span<const unsigned char> bytes) {
  MemoryReader reader{bytes};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, ReadFromMemory, &error);
  if (!gif) forms::Die(kGifFailure, GifErrorString(error));
  if (DGifSlurp(gif) != GIF_OK) GifFailed(gif, GifErrorString(gif->Error));
  if (gif->ImageCount < 1) GifFailed(gif, "the file holds no image");

  const SavedImage& image = gif->SavedImages[0];
  const GifImageDesc& desc = image.ImageDesc;
  if (desc.Left != 0 || desc.Top != 0 || desc.Width != gif->SWidth || desc.Height != gif->SHeight) {
    GifFailed(gif, "the image does not fill the picture");
  }
  const ColorMapObject* colours = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
  if (!colours) GifFailed(gif, "the file has no colour table");

  forms::Image picture{desc.Width, desc.Height, {}};
  picture.argb.reserve(static_cast<std::size_t>(desc.Width) *
                       static_cast<std::size_t>(desc.Height));
  for (std::size_t i = 0; i < picture.argb.capacity(); ++i) {
    const int index = image.RasterBits[i];
    if (index >= colours->ColorCount) GifFailed(gif, "a pixel has no colour in the table");
    const GifColorType& c = colours->Colors[index];
    picture.argb.push_back(0xFF000000u | std::uint32_t{c.Red} << 16 | std::uint32_t{c.Green} << 8 |
                           c.Blue);
  }
  DGifCloseFile(gif, &error);
  return picture;
}

forms::Image DecodeIco(std::span<const unsigned char> bytes) {
  const IcoReader ico(bytes);
  // The directory: reserved 0, type 1 (icon), at least one image; the first
  // image is the one shown.
  if (ico.Read(0, 2) != 0 || ico.Read(2, 2) != 1 || ico.Read(4, 2) < 1) {
    forms::Die(kIcoFailure, "the file is not an icon");
  }
  const std::size_t image = ico.Read(6 + 12, 4);
  // The image's bitmap header; its height counts the colour rows and the mask.
  const std::size_t headerSize = ico.Read(image, 4);
  const auto width = static_cast<std::int32_t>(ico.Read(image + 4, 4));
  const auto doubleHeight = static_cast<std::int32_t>(ico.Read(image + 8, 4));
  if (headerSize < 40 || width <= 0 || width > 256 || doubleHeight <= 0 || doubleHeight > 512 ||
      doubleHeight % 2 != 0) {
    forms::Die(kIcoFailure, "the image header is not one of an icon");
  }
  if (ico.Read(image + 14, 2) != 4 || ico.Read(image + 16, 4) != 0) {
    forms::Die(kIcoFailure, "only uncompressed 16-colour icons are read");
  }
  const int height = doubleHeight / 2;
  std::size_t paletteSize = ico.Read(image + 32, 4);
  if (paletteSize == 0) paletteSize = 16;
  if (paletteSize > 16) forms::Die(kIcoFailure, "the palette is too long");

  const std::size_t palette = image + headerSize;
  const std::size_t colourData = palette + 4 * paletteSize;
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
      const std::uint32_t index = column % 2 == 0 ? pair >> 4 : pair & 0x0F;
      if (index >= paletteSize) forms::Die(kIcoFailure, "a pixel has no colour in the palette");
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

// Reading a GIF file through giflib, from memory.
#include "assets/gif_file.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace assets {
namespace {

// giflib reads the bytes through this.
struct MemoryReader {
  std::span<const unsigned char> bytes;
  std::size_t offset = 0;
};

// Copies what is left when giflib asks for more, and the short count tells it that the data has
// ended: with 10 bytes and the offset at 8, a request for 4 returns 2. The offset never passes the
// size, so the subtraction cannot wrap.
int ReadFromMemory(GifFileType* gif, GifByteType* into, int wanted) {
  auto* reader = static_cast<MemoryReader*>(gif->UserData);
  const std::size_t left = reader->bytes.size() - reader->offset;
  const std::size_t count = std::min(left, static_cast<std::size_t>(std::max(wanted, 0)));
  if (count > 0) std::memcpy(into, reader->bytes.data() + reader->offset, count);
  reader->offset += count;
  return static_cast<int>(count);
}

// Lets unique_ptr close the file on every way out of ReadGif. It is not called for a null pointer,
// so a failed open closes nothing.
struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

}  // namespace

std::optional<GifFile> ReadGif(std::span<const unsigned char> bytes, std::string& why) {
  MemoryReader reader{bytes};
  int error = 0;
  // The handle keeps a pointer to the reader, which is declared first and so outlives it.
  const std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&reader, ReadFromMemory, &error));
  if (!gif) {
    why = GifErrorString(error);
    return std::nullopt;
  }
  if (DGifSlurp(gif.get()) != GIF_OK) {
    // Once the file is open, giflib reports errors in the handle and no longer through the local
    // variable.
    why = GifErrorString(gif->Error);
    return std::nullopt;
  }
  if (gif->ImageCount < 1) {
    why = "the file holds no image";
    return std::nullopt;
  }

  const SavedImage& image = gif->SavedImages[0];
  const GifImageDesc& desc = image.ImageDesc;
  // The image's own table takes precedence over the one shared by the whole file.
  const ColorMapObject* colours = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
  if (!colours) {
    why = "the file has no colour table";
    return std::nullopt;
  }
  GraphicsControlBlock control{};
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  // The result is ignored because a file without a graphics control block is valid and simply has
  // no transparent colour.
  DGifSavedExtensionToGCB(gif.get(), 0, &control);

  GifFile file;
  file.screenWidth = gif->SWidth;
  file.screenHeight = gif->SHeight;
  file.background = gif->SBackGroundColor;
  file.imageCount = gif->ImageCount;
  file.extensionCount = gif->ExtensionBlockCount;
  // Blocks that precede an image are stored with it; the count above covers just those after the
  // last image.
  for (int i = 0; i < gif->ImageCount; ++i) {
    file.extensionCount += gif->SavedImages[i].ExtensionBlockCount;
  }
  file.left = desc.Left;
  file.top = desc.Top;
  file.width = desc.Width;
  file.height = desc.Height;
  file.interlaced = desc.Interlace;
  file.localTable = desc.ColorMap != nullptr;
  file.transparent = control.TransparentColor;
  for (int i = 0; i < colours->ColorCount; ++i) {
    const GifColorType& c = colours->Colors[i];
    file.colours.push_back(std::uint32_t{c.Red} << 16 | std::uint32_t{c.Green} << 8 | c.Blue);
  }
  const std::size_t count =
      static_cast<std::size_t>(desc.Width) * static_cast<std::size_t>(desc.Height);
  // Copied because giflib frees the raster when the handle closes at return.
  file.indices.assign(image.RasterBits, image.RasterBits + count);
  // Callers look colours up without a check of their own. With a table of 16 colours, index 15
  // passes and 16 fails the whole read.
  if (std::any_of(file.indices.begin(), file.indices.end(),
                  [&](std::uint8_t index) { return index >= file.colours.size(); })) {
    why = "a pixel has no colour in the table";
    return std::nullopt;
  }
  return file;
}

}  // namespace assets

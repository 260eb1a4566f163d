// One GIF file read with giflib: its logical screen, its first image as colour
// indices, and the colours they name. The program's pictures, the application
// icon and the tests of the committed files all read their GIFs here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace assets {

struct GifFile {
  int screenWidth = 0;
  int screenHeight = 0;
  int background = 0;  // the screen's background colour index
  int imageCount = 0;
  int extensionCount = 0;  // anywhere in the file

  // The first image: where it lies on the screen, its size, and each pixel's
  // index into `colours`, row by row, top row first. Every index names a
  // colour of the table.
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool interlaced = false;             // as stored; `indices` are in display order
  bool localTable = false;             // the image brings its own colours
  int transparent = -1;                // the colour index shown as nothing, or -1
  std::vector<std::uint32_t> colours;  // 0xRRGGBB: the table the image uses
  std::vector<std::uint8_t> indices;
};

// Reads a whole GIF file from memory; on failure returns nothing and says why.
std::optional<GifFile> ReadGif(std::span<const unsigned char> bytes, std::string& why);

}  // namespace assets

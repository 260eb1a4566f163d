// Draws the program's four images and writes them into a folder: the three
// teleporter pictures as GIF87a files (through giflib) and the blank window
// icon as an ICO file. The files committed in assets/ are its output; after a
// change to the artwork, rebuild them with `ninja -C build update_assets`.
// The speckle comes from fixed seeds, so every run writes the same bytes.
#include <gif_lib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "assets/artwork.h"

namespace {

using assets::kLevels;
using assets::LevelCount;
using assets::RingMix;

constexpr int kSide = assets::kPictureSide;
constexpr int kFrameSide = kSide - 1;  // the square the rings are counted in
constexpr int kRings = 15;

// Red and blue share one scattering; green has its own.
constexpr std::uint32_t kRedBlueSeed = 0x7e1e0001u;
constexpr std::uint32_t kGreenSeed = 0x7e1e0002u;

using Levels = std::vector<std::uint8_t>;  // one level per pixel, row-major

// A value below n taken by rejection, so the scattering depends on the
// generator's fully defined output only and not on a library's distribution.
std::uint32_t Below(std::mt19937& generator, std::uint32_t n) {
  constexpr std::uint64_t kRange = std::uint64_t{1} << 32;
  const std::uint64_t limit = kRange - kRange % n;
  std::uint64_t value = generator();
  while (value >= limit) value = generator();
  return static_cast<std::uint32_t>(value % n);
}

// The pixels of one ring in order round the square, clockwise from its
// top-left corner.
std::vector<int> RingPixels(int ring) {
  const int low = ring;
  const int high = kFrameSide - 1 - ring;
  std::vector<int> pixels;
  for (int x = low; x <= high; ++x) pixels.push_back(low * kSide + x);
  for (int y = low + 1; y <= high; ++y) pixels.push_back(y * kSide + high);
  for (int x = high - 1; x >= low; --x) pixels.push_back(high * kSide + x);
  for (int y = high - 1; y > low; --y) pixels.push_back(y * kSide + low);
  return pixels;
}

// The frame of solid rings, the dark centre and margin, then the speckle
// shuffled into its rings.
bool DrawLevels(const std::vector<RingMix>& speckle, std::uint32_t seed, Levels& levels) {
  levels.assign(kSide * kSide, 0);
  for (int ring = 0; ring < kRings; ++ring) {
    for (const int pixel : RingPixels(ring))
      levels[static_cast<std::size_t>(pixel)] = static_cast<std::uint8_t>(ring + 1);
  }
  std::mt19937 generator(seed);
  for (const RingMix& mix : speckle) {
    const std::vector<int> pixels = RingPixels(mix.ring);
    Levels mixed;
    for (const LevelCount& part : mix.levels) {
      mixed.insert(mixed.end(), static_cast<std::size_t>(part.count),
                   static_cast<std::uint8_t>(part.level));
    }
    if (mixed.size() != pixels.size()) return false;
    for (std::size_t i = mixed.size() - 1; i > 0; --i) {
      std::swap(mixed[i], mixed[Below(generator, static_cast<std::uint32_t>(i + 1))]);
    }
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      levels[static_cast<std::size_t>(pixels[i])] = mixed[i];
    }
  }
  return true;
}

enum class Channel { kRed, kGreen, kBlue };

std::array<GifColorType, kLevels> Palette(Channel channel,
                                          const std::array<std::uint8_t, kLevels>& ramp) {
  std::array<GifColorType, kLevels> palette{};
  for (int level = 0; level < kLevels; ++level) {
    const auto value = static_cast<GifByteType>(ramp[static_cast<std::size_t>(level)]);
    GifColorType& colour = palette[static_cast<std::size_t>(level)];
    colour = {4, 2, 4};
    if (channel == Channel::kRed) colour.Red = value;
    if (channel == Channel::kGreen) colour.Green = value;
    if (channel == Channel::kBlue) colour.Blue = value;
  }
  return palette;
}

// One still, opaque, non-interlaced GIF87a picture whose colour index is the
// level. Returns an error text, or an empty one on success.
std::string WriteGif(const std::filesystem::path& path, const Levels& levels,
                     std::array<GifColorType, kLevels> palette) {
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  if (!gif) return GifErrorString(error);
  EGifSetGifVersion(gif, false);
  ColorMapObject* map = GifMakeMapObject(kLevels, palette.data());
  bool written = map && EGifPutScreenDesc(gif, kSide, kSide, 8, 0, map) == GIF_OK &&
                 EGifPutImageDesc(gif, 0, 0, kSide, kSide, false, nullptr) == GIF_OK;
  std::array<GifPixelType, kSide> row{};
  for (int y = 0; written && y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      row[static_cast<std::size_t>(x)] = levels[static_cast<std::size_t>(y * kSide + x)];
    }
    written = EGifPutLine(gif, row.data(), kSide) == GIF_OK;
  }
  std::string why = written ? "" : GifErrorString(gif->Error);
  GifFreeMapObject(map);
  if (EGifCloseFile(gif, &error) != GIF_OK && why.empty()) why = GifErrorString(error);
  return why;
}

void PutLittle(std::vector<unsigned char>& bytes, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// A 32 x 32 icon of 16 colours that shows nothing: every colour index 0 and
// every mask bit set.
std::vector<unsigned char> BlankIcon() {
  constexpr int kIconSide = 32;
  constexpr std::uint32_t kColourBytes = kIconSide * kIconSide / 2;  // 4 bits a pixel
  constexpr std::uint32_t kMaskBytes = kIconSide * kIconSide / 8;    // rows already 4-byte aligned
  // The standard 16 colours of Windows, as 0xRRGGBB.
  constexpr std::array<std::uint32_t, 16> kWindowsPalette = {
      0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
      0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  constexpr std::uint32_t kHeaderBytes = 40;
  constexpr std::uint32_t kImageBytes = kHeaderBytes + 16 * 4 + kColourBytes + kMaskBytes;
  constexpr std::uint32_t kImageOffset = 6 + 16;

  std::vector<unsigned char> bytes;
  // The icon directory: reserved, type 1 (icon), one image.
  PutLittle(bytes, 0, 2);
  PutLittle(bytes, 1, 2);
  PutLittle(bytes, 1, 2);
  // Its entry: width, height, colour count, reserved, planes, bits a pixel,
  // size and offset of the image.
  bytes.insert(bytes.end(), {kIconSide, kIconSide, 16, 0});
  PutLittle(bytes, 1, 2);
  PutLittle(bytes, 4, 2);
  PutLittle(bytes, kImageBytes, 4);
  PutLittle(bytes, kImageOffset, 4);
  // The image's bitmap header; its height counts the colour data and the mask.
  PutLittle(bytes, kHeaderBytes, 4);
  PutLittle(bytes, kIconSide, 4);
  PutLittle(bytes, 2 * kIconSide, 4);
  PutLittle(bytes, 1, 2);  // planes
  PutLittle(bytes, 4, 2);  // bits a pixel
  PutLittle(bytes, 0, 4);  // uncompressed
  PutLittle(bytes, kColourBytes + kMaskBytes, 4);
  PutLittle(bytes, 0, 4);  // no resolution
  PutLittle(bytes, 0, 4);
  PutLittle(bytes, 0, 4);  // all 16 colours
  PutLittle(bytes, 0, 4);
  for (const std::uint32_t rgb : kWindowsPalette) {
    bytes.insert(bytes.end(),
                 {static_cast<unsigned char>(rgb), static_cast<unsigned char>(rgb >> 8),
                  static_cast<unsigned char>(rgb >> 16), 0});
  }
  bytes.insert(bytes.end(), kColourBytes, 0x00);
  bytes.insert(bytes.end(), kMaskBytes, 0xFF);
  return bytes;
}

int Fail(const std::string& what, const std::string& why) {
  std::fprintf(stderr, "make_assets: %s: %s\n", what.c_str(), why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return Fail("usage", "make_assets OUTPUT-FOLDER");
  const std::filesystem::path folder = argv[1];

  Levels redBlue;
  Levels green;
  if (!DrawLevels(assets::RedBlueSpeckle(), kRedBlueSeed, redBlue) ||
      !DrawLevels(assets::GreenSpeckle(), kGreenSeed, green)) {
    return Fail("the speckle", "a ring's counts do not add up to its pixels");
  }
  const std::array<std::pair<const char*, std::string>, 3> pictures = {{
      {"teleporter_red.gif", WriteGif(folder / "teleporter_red.gif", redBlue,
                                      Palette(Channel::kRed, assets::kRedBlueRamp))},
      {"teleporter_green.gif", WriteGif(folder / "teleporter_green.gif", green,
                                        Palette(Channel::kGreen, assets::kGreenRamp))},
      {"teleporter_blue.gif", WriteGif(folder / "teleporter_blue.gif", redBlue,
                                       Palette(Channel::kBlue, assets::kRedBlueRamp))},
  }};
  for (const auto& [name, why] : pictures) {
    if (!why.empty()) return Fail((folder / name).string(), why);
  }

  const std::vector<unsigned char> icon = BlankIcon();
  const std::filesystem::path iconPath = folder / "window_icon.ico";
  std::ofstream out(iconPath, std::ios::binary);
  out.write(reinterpret_cast<const char*>(icon.data()), static_cast<std::streamsize>(icon.size()));
  out.close();
  if (!out) return Fail(iconPath.string(), "cannot write the file");
  return 0;
}

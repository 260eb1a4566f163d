// The icon maker on a small picture written here with giflib: decoding,
// scaling to each icon size, and the PNG read back with libpng.
#include "packaging/icon_maker.h"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "assets/artwork.h"

namespace {

namespace fs = std::filesystem;
using icons::Bitmap;
using icons::Rgba;

constexpr int kSide = assets::kPictureSide;

// A palette of 16 colours in which every colour differs in every channel, so a
// pixel taken from the wrong place or channel shows.
std::vector<GifColorType> Palette() {
  std::vector<GifColorType> colours;
  for (int i = 0; i < 16; ++i) {
    colours.push_back({static_cast<GifByteType>(4 + 16 * i), static_cast<GifByteType>(250 - 15 * i),
                       static_cast<GifByteType>((37 * i) % 256)});
  }
  return colours;
}

// Colour index of each pixel: rings like the teleporters' frame, broken by a
// few stray pixels so that a mirrored or shifted image does not match itself.
int IndexAt(int x, int y) {
  if ((x * 7 + y * 13) % 29 == 0) return 15;
  const int ring = std::min(std::min(x, y), std::min(124 - x, 124 - y));
  return x == 125 || y == 125 || ring >= 15 ? 0 : ring + 1;
}

struct Written {
  fs::path path;
  ~Written() { fs::remove(path); }
};

fs::path Scratch(const std::string& name) {
  return fs::temp_directory_path() / ("mindpeek_icon_" + std::to_string(getpid()) + "_" + name);
}

// Writes a GIF87a picture of kSide x kSide like the program's own: a global
// table of 16 colours, one image. `transparent` >= 0 adds a graphics control
// block (which makes the file GIF89a) naming that index transparent.
void WriteGif(const fs::path& path, int transparent = -1) {
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  ASSERT_NE(gif, nullptr) << GifErrorString(error);
  std::vector<GifColorType> palette = Palette();
  ColorMapObject* map = GifMakeMapObject(16, palette.data());
  ASSERT_EQ(EGifPutScreenDesc(gif, kSide, kSide, 4, 0, map), GIF_OK);
  if (transparent >= 0) {
    GraphicsControlBlock control{};
    control.TransparentColor = transparent;
    GifByteType extension[4];
    const std::size_t length = EGifGCBToExtension(&control, extension);
    ASSERT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension),
              GIF_OK);
  }
  ASSERT_EQ(EGifPutImageDesc(gif, 0, 0, kSide, kSide, false, nullptr), GIF_OK);
  std::vector<GifPixelType> row(kSide);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) row[static_cast<std::size_t>(x)] = IndexAt(x, y);
    ASSERT_EQ(EGifPutLine(gif, row.data(), kSide), GIF_OK);
  }
  GifFreeMapObject(map);
  ASSERT_EQ(EGifCloseFile(gif, &error), GIF_OK);
}

Rgba Expected(int x, int y) {
  const GifColorType c = Palette()[static_cast<std::size_t>(IndexAt(x, y))];
  return {c.Red, c.Green, c.Blue, 255};
}

Bitmap Picture() {
  Bitmap picture{kSide, kSide, {}};
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) picture.pixels.push_back(Expected(x, y));
  }
  return picture;
}

Bitmap ReadPng(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  EXPECT_NE(png_image_begin_read_from_file(&image, path.c_str()), 0) << image.message;
  image.format = PNG_FORMAT_RGBA;
  Bitmap bitmap{static_cast<int>(image.width), static_cast<int>(image.height), {}};
  bitmap.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  EXPECT_NE(png_image_finish_read(&image, nullptr, bitmap.pixels.data(), 0, nullptr), 0)
      << image.message;
  return bitmap;
}

TEST(ReadGif, DecodesEveryPixelOfThePicture) {
  const Written gif{Scratch("picture.gif")};
  WriteGif(gif.path);
  {
    std::ifstream in(gif.path, std::ios::binary);
    std::string magic(6, '\0');
    in.read(magic.data(), 6);
    ASSERT_EQ(magic, "GIF87a");
  }
  const Bitmap picture = icons::ReadGif(gif.path);
  ASSERT_EQ(picture.width, kSide);
  ASSERT_EQ(picture.height, kSide);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) ASSERT_EQ(picture.At(x, y), Expected(x, y)) << x << "," << y;
  }
}

TEST(ReadGif, TheTransparentColourHasNoAlpha) {
  const Written gif{Scratch("transparent.gif")};
  WriteGif(gif.path, 0);
  const Bitmap picture = icons::ReadGif(gif.path);
  EXPECT_EQ(picture.At(125, 125).a, 0);           // margin, index 0
  EXPECT_EQ(picture.At(60, 60).a, 0);             // centre, index 0
  EXPECT_EQ(picture.At(3, 60), Expected(3, 60));  // ring 3, opaque
}

TEST(ReadGif, NamesTheFileAndTheReasonWhenItCannotRead) {
  const Written missing{Scratch("missing.gif")};
  const Written cut{Scratch("cut.gif")};
  WriteGif(cut.path);
  fs::resize_file(cut.path, 40);  // the header and part of the colour table
  const Written text{Scratch("text.gif")};
  std::ofstream(text.path) << "not a picture at all\n";
  for (const fs::path& path : {missing.path, cut.path, text.path}) {
    try {
      icons::ReadGif(path);
      ADD_FAILURE() << path << " was read";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(path.string() + ": "), std::string::npos) << e.what();
      EXPECT_GT(std::string(e.what()).size(), path.string().size() + 2) << e.what();
    }
  }
}

// An icon at least as large as the picture holds it whole, enlarged by a whole
// factor, centred in a transparent border.
TEST(IconOfSize, LargeIconsHoldThePicturePixelForPixel) {
  struct Case {
    int size, factor, border;
  };
  const Bitmap picture = Picture();
  for (const Case c : {Case{kSide, 1, 0}, Case{128, 1, 1}, Case{256, 2, 2}, Case{380, 3, 1}}) {
    const Bitmap icon = icons::IconOfSize(picture, c.size);
    ASSERT_EQ(icon.width, c.size);
    ASSERT_EQ(icon.height, c.size);
    const int end = c.border + kSide * c.factor;
    long mismatches = 0;
    for (int y = 0; y < c.size; ++y) {
      for (int x = 0; x < c.size; ++x) {
        const bool inside = x >= c.border && x < end && y >= c.border && y < end;
        const Rgba want =
            inside ? picture.At((x - c.border) / c.factor, (y - c.border) / c.factor) : Rgba{};
        mismatches += icon.At(x, y) == want ? 0 : 1;
      }
    }
    EXPECT_EQ(mismatches, 0) << "size " << c.size;
  }
}

double MeanOf(const Bitmap& bitmap, std::uint8_t Rgba::*channel) {
  double sum = 0;
  for (const Rgba& p : bitmap.pixels) sum += p.*channel;
  return sum / static_cast<double>(bitmap.pixels.size());
}

// A smaller icon is the picture shrunk over the whole square: opaque
// throughout, and no colour is lost or gained on the way.
TEST(IconOfSize, SmallIconsKeepThePicturesMeanColour) {
  const Bitmap picture = Picture();
  for (const int size : {16, 22, 24, 32, 48, 64, 100, 125}) {
    const Bitmap icon = icons::IconOfSize(picture, size);
    ASSERT_EQ(icon.width, size);
    ASSERT_EQ(icon.height, size);
    for (const Rgba& p : icon.pixels) ASSERT_EQ(p.a, 255) << "size " << size;
    for (auto channel : {&Rgba::r, &Rgba::g, &Rgba::b}) {
      EXPECT_NEAR(MeanOf(icon, channel), MeanOf(picture, channel), 0.5) << "size " << size;
    }
  }
}

TEST(IconOfSize, HalfSizeAveragesEachBlockOfFour) {
  const Bitmap picture = Picture();
  const Bitmap icon = icons::IconOfSize(picture, kSide / 2);
  for (int y = 0; y < kSide / 2; ++y) {
    for (int x = 0; x < kSide / 2; ++x) {
      for (auto channel : {&Rgba::r, &Rgba::g, &Rgba::b}) {
        const int sum = picture.At(2 * x, 2 * y).*channel + picture.At(2 * x + 1, 2 * y).*channel +
                        picture.At(2 * x, 2 * y + 1).*channel +
                        picture.At(2 * x + 1, 2 * y + 1).*channel;
        ASSERT_NEAR(icon.At(x, y).*channel, sum / 4.0, 0.5) << x << "," << y;
      }
    }
  }
}

// A transparent pixel's colour must not bleed into its opaque neighbours: the
// stored colour of a transparent GIF pixel is arbitrary.
TEST(IconOfSize, TransparentPixelsDoNotTintTheirNeighbours) {
  Bitmap picture{4, 4, {}};
  for (int i = 0; i < 16; ++i) {
    picture.pixels.push_back(i % 2 == 0 ? Rgba{200, 10, 20, 255} : Rgba{255, 255, 255, 0});
  }
  const Bitmap icon = icons::IconOfSize(picture, 2);
  for (const Rgba& p : icon.pixels) EXPECT_EQ(p, (Rgba{200, 10, 20, 128}));
}

TEST(WritePng, ReadsBackAsWritten) {
  const Bitmap picture = Picture();
  for (const int size : {16, 128}) {
    const Written png{Scratch("icon" + std::to_string(size) + ".png")};
    const Bitmap icon = icons::IconOfSize(picture, size);
    icons::WritePng(icon, png.path);
    const Bitmap back = ReadPng(png.path);
    ASSERT_EQ(back.width, size);
    ASSERT_EQ(back.height, size);
    EXPECT_TRUE(back.pixels == icon.pixels) << "size " << size;
  }
}

TEST(WritePng, NamesThePathWhenItCannotWrite) {
  const fs::path nowhere = Scratch("no_such_folder") / "icon.png";
  try {
    icons::WritePng(icons::IconOfSize(Picture(), 16), nowhere);
    ADD_FAILURE() << nowhere << " was written";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(nowhere.string()), std::string::npos) << e.what();
  }
}

}  // namespace

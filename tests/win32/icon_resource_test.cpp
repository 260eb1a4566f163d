// The icon that mindpeek.exe carries, read from the built program itself:
// icon group 1 holding one blank 32 x 32 image of 16 colours as icon 30001;
// and its manifest.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "forms/win32/win32_api.h"
#include "forms/win32/win32_canvas.h"

namespace {

// The standard 16-colour palette as the icon stores it: blue, green, red, 0.
constexpr std::uint32_t kPalette[16] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

std::uint16_t Word(std::span<const std::uint8_t> bytes, size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}
std::uint32_t Dword(std::span<const std::uint8_t> bytes, size_t at) {
  return Word(bytes, at) | (static_cast<std::uint32_t>(Word(bytes, at + 2)) << 16);
}

class IconResourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The build passes the program's path as this system sees it; a Unix path
    // under wine lies on drive Z:.
    std::wstring path = forms::win32::Widen(MINDPEEK_EXE);
    if (!path.empty() && path[0] == L'/') path = L"Z:" + path;
    program_ = LoadLibraryExW(path.c_str(), nullptr,
                              LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(program_, nullptr) << MINDPEEK_EXE;
  }
  void TearDown() override {
    if (program_) FreeLibrary(program_);
  }

  std::span<const std::uint8_t> Resource(int id, const wchar_t* type) {
    HRSRC found = FindResourceW(program_, MAKEINTRESOURCEW(id), type);
    if (!found) return {};
    return {static_cast<const std::uint8_t*>(LockResource(LoadResource(program_, found))),
            SizeofResource(program_, found)};
  }

  HMODULE program_ = nullptr;
};

TEST_F(IconResourceTest, GroupOneHoldsOneImageNumbered30001) {
  const std::span<const std::uint8_t> group = Resource(1, RT_GROUP_ICON);
  ASSERT_EQ(group.size(), 6u + 14u);  // GRPICONDIR and one GRPICONDIRENTRY
  EXPECT_EQ(Word(group, 0), 0);       // reserved
  EXPECT_EQ(Word(group, 2), 1);       // icons, not cursors
  EXPECT_EQ(Word(group, 4), 1);       // one image
  EXPECT_EQ(group[6], 32);            // width
  EXPECT_EQ(group[7], 32);            // height
  EXPECT_EQ(group[8], 16);            // colours
  EXPECT_EQ(Word(group, 10), 1);      // planes
  EXPECT_EQ(Word(group, 12), 4);      // bits per pixel
  EXPECT_EQ(Word(group, 18), 30001);  // the image's resource id
  EXPECT_EQ(Dword(group, 14), Resource(30001, RT_ICON).size());
  // The system's own choice for a 32 x 32 icon is that image.
  EXPECT_EQ(
      LookupIconIdFromDirectoryEx(const_cast<BYTE*>(group.data()), TRUE, 32, 32, LR_DEFAULTCOLOR),
      30001);
}

TEST_F(IconResourceTest, TheImageIsBlank) {
  const std::span<const std::uint8_t> image = Resource(30001, RT_ICON);
  ASSERT_EQ(image.size(), 40u + 16 * 4 + 32 * 16 + 32 * 4);
  EXPECT_EQ(Dword(image, 0), 40u);  // BITMAPINFOHEADER
  EXPECT_EQ(Dword(image, 4), 32u);  // width
  EXPECT_EQ(Dword(image, 8), 64u);  // colour rows and mask rows
  EXPECT_EQ(Word(image, 14), 4);    // bits per pixel
  EXPECT_EQ(Dword(image, 16), 0u);  // not compressed
  for (size_t i = 0; i < 16; ++i) {
    EXPECT_EQ(Dword(image, 40 + 4 * i), kPalette[i]) << "palette entry " << i;
  }
  const size_t colours = 40 + 16 * 4, mask = colours + 32 * 16;
  for (size_t i = colours; i < mask; ++i) ASSERT_EQ(image[i], 0) << "colour byte " << i;
  for (size_t i = mask; i < image.size(); ++i) ASSERT_EQ(image[i], 0xFF) << "mask byte " << i;
}

TEST_F(IconResourceTest, DrawnItShowsNothing) {
  const std::span<const std::uint8_t> image = Resource(30001, RT_ICON);
  ASSERT_FALSE(image.empty());
  HICON icon =
      CreateIconFromResourceEx(const_cast<BYTE*>(image.data()), static_cast<DWORD>(image.size()),
                               TRUE, 0x00030000, 32, 32, LR_DEFAULTCOLOR);
  ASSERT_NE(icon, nullptr);
  forms::win32::Canvas canvas(32, 32, 96);
  canvas.Clear(forms::Color{200, 30, 10});
  ASSERT_TRUE(DrawIconEx(canvas.Dc(), 0, 0, icon, 32, 32, 0, nullptr, DI_NORMAL));
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) ASSERT_EQ(canvas.PixelAt(x, y), 0xC81E0Au) << x << "," << y;
  }
  DestroyIcon(icon);
}

// Windows hands the program each monitor's own pixels, instead of stretching
// a bitmap drawn at 96 dpi, only where its manifest says it is aware of each
// monitor's DPI.
TEST_F(IconResourceTest, TheManifestIsAwareOfEachMonitorsDpi) {
  const std::span<const std::uint8_t> manifest = Resource(1, RT_MANIFEST);
  const std::string text(manifest.begin(), manifest.end());
  EXPECT_NE(text.find("<dpiAwareness"), std::string::npos) << text;
  EXPECT_NE(text.find(">PerMonitorV2, PerMonitor</dpiAwareness>"), std::string::npos) << text;
  // Windows before 10 (1607) reads only this one.
  EXPECT_NE(text.find(">true/pm</dpiAware>"), std::string::npos) << text;
}

}  // namespace

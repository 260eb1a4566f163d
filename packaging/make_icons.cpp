// Writes the application icon for a desktop icon theme from the red
// teleporter picture:
//   make_icons PICTURE.gif FOLDER SIZE...
// makes FOLDER/<SIZE>x<SIZE>/apps/mindpeek.png for each size, the layout of
// share/icons/hicolor.
#include <charconv>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "packaging/icon_maker.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: make_icons PICTURE.gif FOLDER SIZE...\n");
    return 2;
  }
  try {
    const icons::Bitmap picture = icons::ReadGif(argv[1]);
    for (int i = 3; i < argc; ++i) {
      const std::string_view text = argv[i];
      int size = 0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
      if (error != std::errc() || end != text.data() + text.size() || size < 1 || size > 1024) {
        std::fprintf(stderr, "make_icons: %s: not an icon size\n", argv[i]);
        return 2;
      }
      const std::string square = std::to_string(size) + "x" + std::to_string(size);
      const std::filesystem::path folder = std::filesystem::path(argv[2]) / square / "apps";
      std::filesystem::create_directories(folder);
      icons::WritePng(icons::IconOfSize(picture, size), folder / "mindpeek.png");
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_icons: %s\n", e.what());
    return 1;
  }
  return 0;
}

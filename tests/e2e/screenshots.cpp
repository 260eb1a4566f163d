// Plays one round of the real program on a private X server and writes its
// three screens as PNG files: intro.png, table.png and reveal.png.
// Usage: mindpeek_screenshots OUTPUT_FOLDER
#include <X11/keysym.h>
#include <png.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/screen_reading.h"

namespace {

void WritePng(const e2e::Shot& shot, const std::string& path) {
  std::vector<unsigned char> rgb;
  rgb.reserve(shot.pixels.size() * 3);
  for (const e2e::Rgb p : shot.pixels) rgb.insert(rgb.end(), {p.r, p.g, p.b});
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(shot.area.w);
  image.height = static_cast<png_uint_32>(shot.area.h);
  image.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr)) {
    throw std::runtime_error("cannot write " + path + ": " + image.message);
  }
  std::printf("wrote %s\n", path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  try {
    e2e::Session session;
    const e2e::Shot intro = session.WaitForFirstPaint();
    WritePng(intro, folder + "/intro.png");

    session.Key(XK_Return);
    const e2e::Shot table = session.Settle(intro);
    WritePng(table, folder + "/table.png");

    for (int i = 0; i < 3; ++i) e2e::ClickPicture(session, i);
    const e2e::Shot reveal = session.Settle(table);
    WritePng(reveal, folder + "/reveal.png");

    session.Key(XK_Escape);
    if (session.Prog().WaitExit(std::chrono::milliseconds(2000)) != 0) {
      throw std::runtime_error("the program did not end cleanly: " + session.Prog().Stderr());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mindpeek_screenshots: %s\n", e.what());
    return 1;
  }
  return 0;
}

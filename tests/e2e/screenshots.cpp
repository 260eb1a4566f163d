// Plays one round of the real program on a private X server and writes its
// three screens as PNG files: intro.png, table.png and reveal.png.
// Usage: mindpeek_screenshots [--dpi DPI] [--screen WIDTHxHEIGHT] OUTPUT_FOLDER
// The screen is 1280 x 800 unless asked otherwise, its desktop naming DPI
// where given (Xft.dpi; 192 is scale 2); the program is this build's, or the
// command in MINDPEEK_E2E_LAUNCH (another build's binary, or one with its
// clocks fixed, to compare two builds pixel for pixel).
#include <X11/keysym.h>
#include <png.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "tests/support/played.h"
#include "tests/support/session.h"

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
  e2e::ServerOptions server;
  if (argc >= 4 && std::string(argv[1]) == "--dpi") {
    server.dpi = std::atoi(argv[2]);
    argv += 2;
    argc -= 2;
  }
  int next = 1;
  if (argc == 4 && std::string(argv[1]) == "--screen") {
    if (std::sscanf(argv[2], "%dx%d", &server.width, &server.height) != 2) argc = 0;
    next = 3;
  }
  if (argc != next + 1) {
    std::fprintf(stderr, "usage: %s [--dpi DPI] [--screen WIDTHxHEIGHT] OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[next];
  try {
    e2e::Session session(e2e::LaunchCommand(), server);
    const e2e::Shot intro = session.WaitForFirstPaint();
    WritePng(intro, folder + "/intro.png");
    // At scale 1 the screens are checked on the way; at another scale the
    // pictures stand where the logical screen puts them, s times as large.
    const int s = server.dpi > 0 ? server.dpi / 96 : 1;
    e2e::Shot table;
    if (s == 1) {
      table = e2e::EnterTable(session, intro);
    } else {
      session.Key(XK_Return);
      table = session.Settle(intro);
    }
    WritePng(table, folder + "/table.png");
    e2e::Shot reveal;
    if (s == 1) {
      reveal = e2e::ClickToReveal(session, table);
    } else {
      for (int i = 0; i < 3; ++i) {
        const e2e::Rect place = e2e::TeleporterPlace(i, table.area.w / s, table.area.h / s);
        session.Click((place.x + place.w / 2) * s, (place.y + place.h / 2) * s);
      }
      reveal = session.Settle(table);
    }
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

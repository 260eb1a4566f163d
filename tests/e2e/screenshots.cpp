// Plays one round of the real program on a private X server and writes its
// three screens as PNG files: intro.png, table.png and reveal.png.
// Usage: mindpeek_screenshots [--dpi DPI] [--screen WIDTHxHEIGHT] OUTPUT_FOLDER
// The screen is 1280 x 800 unless asked otherwise, its desktop naming DPI
// where given (Xft.dpi; 192 is scale 2, which the program lowers where the
// layout would not fit the screen at it); the program is this build's, or the
// command in MINDPEEK_E2E_LAUNCH (another build's binary, or one with its
// clocks fixed, to compare two builds pixel for pixel).
#include <X11/keysym.h>
#include <png.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "forms/device_scale.h"
#include "tests/e2e/chosen_scale.h"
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
    // At scale 1 the screens are checked on the way. At the desktop's scale
    // the program lowers that where the screen is too small for the layout
    // at it: the pictures are found where they stand at the scale it chose.
    const double s = server.dpi > 0 ? e2e::ProgramsScale(forms::DeviceScale::FromDpi(server.dpi),
                                                         server.width, server.height)
                                          .s
                                    : 1;
    e2e::Shot table;
    e2e::Shot reveal;
    if (s == 1) {
      table = e2e::EnterTable(session, intro);
      WritePng(table, folder + "/table.png");
      reveal = e2e::ClickToReveal(session, table);
    } else {
      const auto pictures = [&](const e2e::Shot& shot) {
        std::vector<e2e::Rect> found;
        for (int i = 0; i < 3; ++i) {
          if (const std::optional<e2e::Rect> picture = e2e::PictureOnScreen(shot, i, s)) {
            found.push_back(*picture);
          }
        }
        return found;
      };
      session.Key(XK_Return);
      table = session.Settle(
          session.WaitForScreen([&](const e2e::Shot& shot) { return pictures(shot).size() == 3; },
                                "the table's three pictures at scale " + std::to_string(s)));
      WritePng(table, folder + "/table.png");
      for (const e2e::Rect& picture : pictures(table)) {
        session.Click(picture.x + picture.w / 2, picture.y + picture.h / 2);
      }
      reveal = session.Settle(table);
      if (!e2e::OnlyGreys(reveal, reveal.area))
        throw std::runtime_error("three clicks did not reveal");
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

// Finding the window's face: "Lucida Console" with Cyrillic, or else the best
// monospaced face with Cyrillic that fontconfig offers. Points to pixels too.
#pragma once

#include <optional>
#include <string>

namespace forms::sdl {

struct FontFile {
  std::string path;
  int index = 0;
  std::string family;
};

// Fills `why` when no usable face exists.
std::optional<FontFile> FindWindowFont(std::string& why);

// Points at 96 dpi: 8.25 pt is 11 px, 24 pt is 32 px.
inline double PointsToPixels(double points) {
  return points * 96.0 / 72.0;
}

}  // namespace forms::sdl

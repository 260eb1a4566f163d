// Finding the window's face: "Lucida Console" with Cyrillic, or else the best
// monospaced face with Cyrillic that fontconfig offers, taken only if it
// really draws. Points to pixels too, and every size opened from one read of
// the face's file.
#pragma once

#include <SDL_ttf.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace forms::sdl {

struct FontFile {
  std::string path;
  int index = 0;
  std::string family;
  // The whole file, read once when the face was chosen: every size is opened
  // from these bytes, so no size holds a descriptor or reads the file again.
  std::shared_ptr<const std::vector<unsigned char>> bytes;
};

// The first face that draws, with its bytes. Fills `why` when there is none.
std::optional<FontFile> FindWindowFont(std::string& why);

// Points at 96 dpi: 8.25 pt is 11 px, 24 pt is 32 px.
inline double PointsToPixels(double points) {
  return points * 96.0 / 72.0;
}

// `face` at `points`, opened from its bytes, without kerning: layout adds
// advances. Null, with SDL2_ttf's error set, if SDL2_ttf cannot open it.
TTF_Font* OpenFace(const FontFile& face, double points);

}  // namespace forms::sdl

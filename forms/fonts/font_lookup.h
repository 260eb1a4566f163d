// Finding the window's face through fontconfig: forms::kFaceName, or else the
// best monospaced face with Cyrillic that fontconfig offers, each taken only
// if it is usable (usable_face.h) and really draws; and the face's file read
// once, for every size to be opened from.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace forms::fonts {

struct FontFile {
  std::string path;
  int index = 0;
  std::string family;
  // The whole file, read once when the face was chosen: every size is opened
  // from these bytes, so no size holds a descriptor or reads the file again.
  std::shared_ptr<const std::vector<unsigned char>> bytes;
};

// The first face that draws, with its bytes. Fills `why`, in the person's
// language, when there is none.
std::optional<FontFile> FindWindowFont(std::string& why);

}  // namespace forms::fonts

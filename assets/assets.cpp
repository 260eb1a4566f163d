// Stand-in pictures until the artwork is embedded: plain squares.
#include "assets/assets.h"

namespace assets {

std::array<forms::Image, 3> TeleporterPictures() {
  std::array<forms::Image, 3> pictures;
  const std::uint32_t colours[3] = {0xFF800000u, 0xFF008000u, 0xFF000080u};
  for (int i = 0; i < 3; ++i) {
    pictures[static_cast<std::size_t>(i)] =
        forms::Image{kPictureSide, kPictureSide,
                     std::vector<std::uint32_t>(kPictureSide * kPictureSide, colours[i])};
  }
  return pictures;
}

forms::Image WindowIcon() {
  return forms::Image{32, 32, std::vector<std::uint32_t>(32 * 32, 0)};
}

}  // namespace assets

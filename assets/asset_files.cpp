// The embedded files, as the back ends that show them directly ask for them.
#include <array>

#include "assets/assets.h"
#include "assets/embedded.h"

namespace assets {

std::span<const unsigned char> TeleporterGif(int index) {
  static const std::array<std::span<const unsigned char>, 3> kGifs = {
      embedded::TeleporterRedGif(), embedded::TeleporterGreenGif(), embedded::TeleporterBlueGif()};
  return kGifs.at(static_cast<std::size_t>(index));
}

std::span<const unsigned char> WindowIconIco() {
  return embedded::WindowIconIco();
}

}  // namespace assets

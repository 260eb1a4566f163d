// DejaVu Sans Mono broken as fonts on real disks are, for the tests of what
// the program does with such a face: its character map still lists every
// letter, but the glyph outlines are all one byte.
#pragma once

#include <cstddef>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>

namespace testing_support {

inline const char* const kDejaVuSansMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// The bytes of the 'glyf' table (every glyph's outline) in a TrueType file,
// as (offset, length): the table directory after the 12-byte header holds
// 16-byte records of tag, checksum, offset and length, big-endian.
inline std::pair<std::size_t, std::size_t> GlyfTable(const std::string& font) {
  const auto u16 = [&](std::size_t at) {
    return static_cast<std::size_t>(static_cast<unsigned char>(font.at(at)) << 8 |
                                    static_cast<unsigned char>(font.at(at + 1)));
  };
  const auto u32 = [&](std::size_t at) { return u16(at) << 16 | u16(at + 2); };
  const std::size_t tables = u16(4);
  for (std::size_t i = 0; i < tables; ++i) {
    const std::size_t record = 12 + 16 * i;
    if (font.compare(record, 4, "glyf") == 0) return {u32(record + 8), u32(record + 12)};
  }
  throw std::runtime_error("no glyf table");
}

// DejaVu Sans Mono with every byte of its outlines set to `fill`: 0xFF is
// garbage that FreeType refuses, 0 outlines without contours (no ink).
inline std::string DejaVuWithOutlines(char fill) {
  std::ifstream in(kDejaVuSansMono, std::ios::binary);
  std::string font(std::istreambuf_iterator<char>(in), {});
  if (font.empty()) throw std::runtime_error(std::string("cannot read ") + kDejaVuSansMono);
  const auto [at, length] = GlyfTable(font);
  font.replace(at, length, length, fill);
  return font;
}

}  // namespace testing_support

// What the teleporter pictures are drawn from: their side, the brightness
// ramps and how many pixels of each speckled ring carry each level.
// make_assets draws the committed files from these tables, and the tests
// check the files against them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace assets {

inline constexpr int kPictureSide = 126;  // the picture, margin included
inline constexpr int kLevels = 16;

// The brightness ramps of the red and blue pictures (one channel) and of the
// green one; the other two channels keep the values of level 0, RGB(4, 2, 4).
inline constexpr std::array<std::uint8_t, kLevels> kRedBlueRamp = {
    4, 20, 36, 52, 68, 84, 100, 116, 140, 156, 172, 188, 204, 220, 236, 252};
inline constexpr std::array<std::uint8_t, kLevels> kGreenRamp = {
    2, 18, 34, 50, 70, 86, 102, 118, 138, 154, 170, 186, 206, 222, 238, 254};

// How many pixels of a speckled ring carry each level, in the order the
// generator lays them down before it scatters them; rings not named are solid.
struct LevelCount {
  int level;
  int count;
};
struct RingMix {
  int ring;
  std::vector<LevelCount> levels;
};

// Made when first asked for, not when the program starts: the program itself
// never asks (only the generator and the tests do), and an allocation before
// main could fail before the program can say so.
inline const std::vector<RingMix>& RedBlueSpeckle() {
  static const std::vector<RingMix> mix = {
      {0, {{1, 270}, {0, 226}}},
      {2, {{3, 452}, {2, 26}, {4, 2}}},
      {4, {{5, 377}, {6, 75}, {4, 12}}},
      {8, {{9, 351}, {8, 81}}},
      {10, {{11, 277}, {10, 125}, {12, 14}}},
      {12, {{13, 254}, {14, 125}, {12, 21}}},
  };
  return mix;
}
inline const std::vector<RingMix>& GreenSpeckle() {
  static const std::vector<RingMix> mix = {
      {0, {{1, 492}, {0, 4}}},  {4, {{5, 429}, {4, 35}}},    {6, {{7, 424}, {6, 24}}},
      {8, {{9, 374}, {8, 58}}}, {12, {{13, 383}, {12, 17}}},
  };
  return mix;
}

}  // namespace assets

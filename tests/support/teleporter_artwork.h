// What the teleporter pictures must look like, written down once for every
// test that decodes them: each picture's ramp of 16 levels in its colour
// channel, and the rings that mix in neighbouring levels, with their counts.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>

namespace testing_support {

// Pixels of each level in one speckled ring: level -> count.
using Mix = std::map<int, int>;

inline constexpr std::array<std::uint32_t, 16> kRedBlueRamp = {
    4, 20, 36, 52, 68, 84, 100, 116, 140, 156, 172, 188, 204, 220, 236, 252};
inline constexpr std::array<std::uint32_t, 16> kGreenRamp = {
    2, 18, 34, 50, 70, 86, 102, 118, 138, 154, 170, 186, 206, 222, 238, 254};

// Ring -> its mix; rings not named are solid.
inline const std::map<int, Mix> kRedBlueSpeckle = {
    {0, {{1, 270}, {0, 226}}},
    {2, {{3, 452}, {2, 26}, {4, 2}}},
    {4, {{5, 377}, {6, 75}, {4, 12}}},
    {8, {{9, 351}, {8, 81}}},
    {10, {{11, 277}, {10, 125}, {12, 14}}},
    {12, {{13, 254}, {14, 125}, {12, 21}}},
};
inline const std::map<int, Mix> kGreenSpeckle = {
    {0, {{1, 492}, {0, 4}}},  {4, {{5, 429}, {4, 35}}},    {6, {{7, 424}, {6, 24}}},
    {8, {{9, 374}, {8, 58}}}, {12, {{13, 383}, {12, 17}}},
};

inline constexpr int kSide = 126;
inline constexpr int kLast = 124;  // the frame's last row and column
inline constexpr int kRings = 15;

// The ring a pixel belongs to, or -1 for the margin and the centre.
inline int RingOf(int x, int y) {
  if (x > kLast || y > kLast) return -1;
  const int ring = std::min({x, y, kLast - x, kLast - y});
  return ring < kRings ? ring : -1;
}

// What ring `ring` holds, given a picture's speckled rings: a solid ring is
// all of the level one above its number.
inline Mix ExpectedMix(const std::map<int, Mix>& speckle, int ring) {
  const auto speckled = speckle.find(ring);
  if (speckled != speckle.end()) return speckled->second;
  return {{ring + 1, 4 * (kLast - 2 * ring)}};
}

}  // namespace testing_support

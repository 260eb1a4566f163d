// What the teleporter pictures must look like, for every test that decodes
// them: the artwork's ramps and speckle counts (assets/artwork.h, the very
// tables the files are drawn from) seen ring by ring, and the ring rule,
// written here apart from the generator's own.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "assets/artwork.h"

namespace testing_support {

// Pixels of each level in one speckled ring: level -> count.
using Mix = std::map<int, int>;

// Ring -> its mix; rings not named are solid.
inline std::map<int, Mix> ByRing(const std::vector<assets::RingMix>& speckle) {
  std::map<int, Mix> rings;
  for (const assets::RingMix& mix : speckle) {
    for (const assets::LevelCount& part : mix.levels) rings[mix.ring][part.level] += part.count;
  }
  return rings;
}
inline const std::map<int, Mix> kRedBlueSpeckle = ByRing(assets::RedBlueSpeckle());
inline const std::map<int, Mix> kGreenSpeckle = ByRing(assets::GreenSpeckle());

inline constexpr int kSide = assets::kPictureSide;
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

// Checks a picture's levels (row-major, kSide x kSide) against the ring rule:
// the margin and the centre all level 0, each ring the mix `speckle` gives it.
inline void ExpectRingRules(const std::vector<int>& levels, const std::map<int, Mix>& speckle) {
  ASSERT_EQ(levels.size(), std::size_t{kSide * kSide});
  std::map<int, Mix> rings;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const int level = levels[static_cast<std::size_t>(y * kSide + x)];
      const int ring = RingOf(x, y);
      if (ring < 0) {
        ASSERT_EQ(level, 0) << "margin or centre at (" << x << ", " << y << ")";
      } else {
        ++rings[ring][level];
      }
    }
  }
  for (int ring = 0; ring < kRings; ++ring) {
    EXPECT_EQ(rings[ring], ExpectedMix(speckle, ring)) << "ring " << ring;
  }
}

}  // namespace testing_support

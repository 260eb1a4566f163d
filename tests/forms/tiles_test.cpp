// The squares a canvas keeps of its pixels, and the rectangles that gather
// them: checked pixel by pixel against what was marked, on surfaces of many
// sizes with many generated markings.
#include "forms/pixels/tiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "tests/support/printing.h"

namespace forms {
namespace {

// The random tests round with this constant, while the tables below write squares of 32 pixels out
// as numbers, so another side length would need new tables.
constexpr int kSide = Tiles::kSide;

// Which pixels of a `width` x `height` surface a set of rectangles covers,
// and how often; fails on a rectangle that leaves the surface.
std::vector<int> Coverage(const std::vector<Area>& areas, int width, int height) {
  // One counter per pixel, row by row and starting at 0: pixel (x, y) is at y * width + x. Two
  // rectangles over the same pixel leave a 2 there.
  std::vector<int> count(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (const Area& a : areas) {
    EXPECT_FALSE(a.Empty());
    EXPECT_TRUE(a.x >= 0 && a.y >= 0 && a.x + a.w <= width && a.y + a.h <= height)
        << "(" << a.x << ", " << a.y << ") " << a.w << " x " << a.h << " leaves " << width << " x "
        << height;
    // The loop bounds are cut to the surface, because the expectations above do not stop the
    // function: a rectangle that leaves the surface is reported without counting outside the
    // vector.
    for (int y = std::max(a.y, 0); y < std::min(a.y + a.h, height); ++y) {
      for (int x = std::max(a.x, 0); x < std::min(a.x + a.w, width); ++x) {
        ++count[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
      }
    }
  }
  return count;
}

TEST(TilesTest, AMarkSetsEverySquareItTouchesAndNoOther) {
  struct Case {
    const char* what;
    Area mark;
    // The probe need not share a pixel with the mark, only a square: a mark at (31, 31) is found
    // by a probe at (0, 0).
    Area probe;
    bool set;
  };
  // On a 100 x 70 surface: squares 0-31, 32-63, 64-95 and 96-99 across.
  const Case cases[] = {
      {"the same pixel", {40, 40, 1, 1}, {40, 40, 1, 1}, true},
      {"the same square", {40, 40, 1, 1}, {32, 32, 32, 32}, true},
      {"the last pixel of a square", {31, 31, 1, 1}, {0, 0, 1, 1}, true},
      {"the next square", {31, 31, 1, 1}, {32, 31, 1, 1}, false},
      {"a mark across a corner", {31, 31, 2, 2}, {32, 32, 1, 1}, true},
      {"the narrow last column", {99, 0, 1, 1}, {96, 0, 4, 32}, true},
      {"cut at the left", {-50, 10, 51, 1}, {0, 0, 32, 32}, true},
      {"cut at the bottom", {10, 69, 5, 500}, {10, 64, 1, 6}, true},
      {"wholly outside", {100, 0, 10, 10}, {0, 0, 100, 70}, false},
      {"above", {0, -10, 10, 10}, {0, 0, 100, 70}, false},
      {"no width", {10, 10, 0, 10}, {0, 0, 100, 70}, false},
      {"a negative height", {10, 10, 10, -5}, {0, 0, 100, 70}, false},
      {"a probe of no width", {10, 10, 10, 10}, {10, 10, 0, 1}, false},
  };
  // "Cut at the left" runs from x = -50 for 51 pixels, so only its last column, x = 0, lies on the
  // surface, and that is enough to set the first square.
  for (const Case& c : cases) {
    Tiles tiles;
    tiles.Reset(100, 70, false);
    tiles.Mark(c.mark);
    EXPECT_EQ(tiles.Any(c.probe), c.set) << c.what;
  }
}

TEST(TilesTest, ResetAndSetAllGiveEveryOrNoSquare) {
  Tiles tiles;
  for (const bool set : {true, false}) {
    // 65 x 33 is one pixel more than whole squares each way, giving 3 columns and 2 rows. The
    // corner square holds the single pixel (64, 32), which is the one probed.
    tiles.Reset(65, 33, set);
    EXPECT_EQ(tiles.Any(Area{64, 32, 1, 1}), set);
    EXPECT_EQ(tiles.Exact(true).empty(), !set);
    tiles.SetAll(!set);
    EXPECT_EQ(tiles.Any(Area{0, 0, 1, 1}), !set);
  }
  tiles.Reset(0, 0, true);
  EXPECT_TRUE(tiles.Exact(true).empty()) << "a surface of no pixels has no squares";
}

// Random markings, the same on every run: what each way of gathering the
// squares covers, pixel by pixel.
TEST(TilesTest, TheRectanglesCoverWhatTheyMustAndNothingTwice) {
  // The generator's sequence for a fixed seed is laid down by the standard, and a plain remainder
  // is taken instead of a library distribution, whose results may differ between implementations.
  std::mt19937 random(17);
  // Gives 0 to n - 1; n must be above 0, since it is the divisor.
  const auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  constexpr std::size_t kMost = 6;
  const struct {
    int width, height;
  } sizes[] = {{1, 1}, {31, 33}, {64, 64}, {100, 70}, {333, 250}, {97, 400}};
  for (const auto& size : sizes) {
    for (int round = 0; round < 60; ++round) {
      const std::string where = std::to_string(size.width) + " x " + std::to_string(size.height) +
                                ", round " + std::to_string(round);
      Tiles tiles, other;
      tiles.Reset(size.width, size.height, false);
      other.Reset(size.width, size.height, false);
      std::vector<int> marked(static_cast<size_t>(size.width) * static_cast<size_t>(size.height));
      const int marks = below(12);
      for (int m = 0; m < marks; ++m) {
        // Corners fall from 20 pixels before the surface to 19 past its size, and sides from 0 to
        // 69, so some marks hang over an edge, miss the surface or are empty. The braces fix the
        // order of the four draws, left to right.
        const Area mark{below(size.width + 40) - 20, below(size.height + 40) - 20, below(70),
                        below(70)};
        (m % 3 ? tiles : other).Mark(mark);
        // Every pixel of every square the mark touches is marked.
        const Area inside = Intersection(mark, Area{0, 0, size.width, size.height});
        // Rounding would widen even an empty span: x = 40 with width 0 would become 32 to 64.
        if (inside.Empty()) continue;
        // The near edges round down and the far ones up to whole squares: x = 40 with width 30
        // gives 32 to 96. The far edge can pass the surface, so the loops below cut it.
        const int left = inside.x / kSide * kSide, top = inside.y / kSide * kSide;
        const int right = (inside.x + inside.w + kSide - 1) / kSide * kSide;
        const int bottom = (inside.y + inside.h + kSide - 1) / kSide * kSide;
        for (int y = top; y < std::min(bottom, size.height); ++y) {
          for (int x = left; x < std::min(right, size.width); ++x) {
            marked[static_cast<size_t>(y) * static_cast<size_t>(size.width) +
                   static_cast<size_t>(x)] = 1;
          }
        }
      }
      // Every third mark, from the first, went into the other set, while the expected pixels hold
      // both sets' marks. The checks below therefore hold only if adding gives the union.
      tiles.Add(other);

      const std::vector<int> set = Coverage(tiles.Exact(true), size.width, size.height);
      const std::vector<int> unset = Coverage(tiles.Exact(false), size.width, size.height);
      const std::vector<Area> covering = tiles.Covering(kMost);
      const std::vector<int> covered = Coverage(covering, size.width, size.height);
      for (size_t i = 0; i < marked.size(); ++i) {
        // Equality with 0 or 1 also rules out overlaps, as a pixel covered twice would count 2.
        ASSERT_EQ(set[i], marked[i]) << where << ", pixel " << i << ": the set squares exactly";
        ASSERT_EQ(unset[i], 1 - marked[i]) << where << ", pixel " << i << ": the others exactly";
        ASSERT_LE(covered[i], 1) << where << ", pixel " << i << " covered twice";
        // A covering may take in unmarked pixels to get by with fewer rectangles, so an unmarked
        // pixel may count 0 or 1 but a marked one must count exactly 1.
        ASSERT_GE(covered[i], marked[i]) << where << ", pixel " << i << " left out";
      }
      const size_t rows = static_cast<size_t>((size.height + kSide - 1) / kSide);
      // The limit gives way to one rectangle per row of squares: a height of 400 has 13 rows, so
      // up to 13 are accepted although kMost is 6.
      EXPECT_LE(covering.size(), std::max(kMost, rows)) << where;
      // When the exact rectangles fit the limit, the covering must be those same ones in the same
      // order, with no unmarked square added.
      if (tiles.Exact(true).size() <= kMost) {
        EXPECT_EQ(covering, tiles.Exact(true)) << where;
      }
    }
  }
}

// What a clear fills and a present sends: the rectangles of squares, each cut
// to what was drawn in it.
TEST(TightenTest, EachRectangleShrinksToWhatWasDrawnInIt) {
  struct Case {
    const char* what;
    std::vector<Area> areas, marks, tightened;
  };
  const Case cases[] = {
      {"nothing drawn in it: left out", {{0, 0, 64, 64}}, {{100, 100, 5, 5}}, {}},
      {"one mark inside: the mark", {{0, 0, 64, 64}}, {{3, 4, 5, 6}}, {{3, 4, 5, 6}}},
      {"two marks: the rectangle that holds both",
       {{0, 0, 64, 64}},
       {{3, 4, 5, 6}, {40, 30, 2, 2}},
       {{3, 4, 39, 28}}},
      {"a mark across its edge: the part inside",
       {{32, 0, 32, 32}},
       {{20, 10, 20, 5}},
       {{32, 10, 8, 5}}},
      {"one mark across two: each its own part",
       {{0, 0, 32, 32}, {32, 0, 32, 32}},
       {{20, 10, 20, 5}},
       {{20, 10, 12, 5}, {32, 10, 8, 5}}},
      {"the far left and the far right of one row: each apart",
       {{0, 0, 32, 32}, {1888, 0, 32, 32}},
       {{2, 2, 20, 20}, {1890, 2, 20, 20}},
       {{2, 2, 20, 20}, {1890, 2, 20, 20}}},
  };
  for (const Case& c : cases) {
    // Tighten changes the list in place and may drop entries, so it works on a copy of the
    // constant case. With two marks ending at (8, 10) and (42, 32), the rectangle from (3, 4)
    // becomes 39 x 28.
    std::vector<Area> areas = c.areas;
    Tighten(areas, c.marks);
    EXPECT_EQ(areas, c.tightened) << c.what;
  }
}

// Random marks, the same on every run: the squares' rectangles cut to them
// still cover every marked pixel once, and no pixel twice.
TEST(TightenTest, TheTightenedRectanglesCoverEveryMarkOnceAndNothingTwice) {
  std::mt19937 random(23);
  const auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  constexpr int kWidth = 300, kHeight = 200;
  // The surface has 10 x 7 squares. A limit of 2 is below its 7 rows and pushes squares together;
  // 100 is more than all 70 squares, so the exact rectangles always fit.
  for (const std::size_t most : {std::size_t{2}, std::size_t{100}}) {
    for (int round = 0; round < 200; ++round) {
      const std::string where =
          "at most " + std::to_string(most) + ", round " + std::to_string(round);
      Tiles tiles;
      tiles.Reset(kWidth, kHeight, false);
      std::vector<Area> marks;
      for (int m = below(20); m > 0; --m) {
        const Area mark{below(kWidth + 40) - 20, below(kHeight + 40) - 20, below(60), below(60)};
        tiles.Mark(mark);
        const Area inside = Intersection(mark, Area{0, 0, kWidth, kHeight});
        // Only the part on the surface is kept, since Coverage fails on empty rectangles and on
        // those that leave it.
        if (!inside.Empty()) marks.push_back(inside);
      }
      std::vector<Area> areas = tiles.Covering(most);
      Tighten(areas, marks);
      const std::vector<int> marked = Coverage(marks, kWidth, kHeight);
      const std::vector<int> covered = Coverage(areas, kWidth, kHeight);
      for (size_t i = 0; i < marked.size(); ++i) {
        ASSERT_LE(covered[i], 1) << where << ", pixel " << i << " covered twice";
        // Marks may overlap and count a pixel several times, so the count is capped at 1 before it
        // is compared.
        ASSERT_GE(covered[i], std::min(marked[i], 1)) << where << ", pixel " << i << " left out";
      }
    }
  }
}

}  // namespace
}  // namespace forms

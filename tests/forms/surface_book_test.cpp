// The book a canvas keeps of its surface, which the pixel canvas and the GDI
// canvas both follow: a clear fills only what was drawn since the last one
// (all of it when the colour changes), what changed is what a present sends,
// and a picture's move changes where it was and where it is.
#include "forms/pixels/surface_book.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/printing.h"

namespace forms {
namespace {

constexpr int kSide = Tiles::kSide;
constexpr std::uint32_t kBlack = 0, kGrey = 0x202020;

// A 200 x 100 surface, black and shown.
SurfaceBook Shown(bool cut = true) {
  SurfaceBook book;
  if (cut) book.CutToDrawn();
  book.ResetBlack(200, 100);
  book.TakeChanged();
  book.TakeDirty();
  return book;
}

TEST(SurfaceBookTest, AClearFillsWhatWasDrawnAndAClearOfAnotherColourFillsAll) {
  struct Case {
    const char* what;
    std::vector<Area> drawn;
    std::uint32_t clear;
    std::vector<Area> filled;
  };
  const Case cases[] = {
      {"nothing drawn", {}, kBlack, {}},
      {"one pixel: that pixel", {{40, 40, 1, 1}}, kBlack, {{40, 40, 1, 1}}},
      {"across squares: the rectangle drawn", {{10, 10, 50, 5}}, kBlack, {{10, 10, 50, 5}}},
      {"cut at the surface's edge", {{190, 90, 30, 30}}, kBlack, {{190, 90, 10, 10}}},
      {"drawn twice over: once", {{10, 10, 20, 20}, {10, 10, 20, 20}}, kBlack, {{10, 10, 20, 20}}},
      {"nothing drawn, another colour", {}, kGrey, {{0, 0, 200, 100}}},
      {"drawn, another colour", {{40, 40, 1, 1}}, kGrey, {{0, 0, 200, 100}}},
  };
  for (const Case& c : cases) {
    SurfaceBook book = Shown();
    for (const Area& area : c.drawn) book.Drawn(area);
    EXPECT_EQ(book.Clear(c.clear), c.filled) << c.what;
    // Cleared, the surface holds only the clear colour again.
    EXPECT_EQ(book.Clear(c.clear), std::vector<Area>{}) << c.what;
    EXPECT_EQ(book.ClearPixel(), c.clear) << c.what;
  }
}

TEST(SurfaceBookTest, WhatChangedIsWhatWasDrawnOrClearedSinceItWasShown) {
  SurfaceBook book = Shown();
  EXPECT_FALSE(book.TakeDirty());
  EXPECT_EQ(book.TakeChanged(), std::vector<Area>{});
  book.Drawn(Area{40, 40, 1, 1});
  EXPECT_TRUE(book.TakeDirty());
  EXPECT_EQ(book.TakeChanged(), (std::vector<Area>{{40, 40, 1, 1}}));
  EXPECT_EQ(book.TakeChanged(), std::vector<Area>{}) << "taken once";
  // Not cut to what was drawn: whole squares.
  SurfaceBook squares = Shown(false);
  squares.Drawn(Area{40, 40, 1, 1});
  EXPECT_EQ(squares.TakeChanged(), (std::vector<Area>{{32, 32, kSide, kSide}}));
  EXPECT_EQ(squares.Clear(kBlack), (std::vector<Area>{{32, 32, kSide, kSide}}));
  // The clear changes what it fills.
  book.Clear(kBlack);
  EXPECT_EQ(book.TakeChangedSpan(), (Area{32, 32, kSide, kSide}));
  // Nothing known: all of it is filled by the next clear, and shown again.
  book.Unknown();
  EXPECT_EQ(book.TakeChanged(), (std::vector<Area>{{0, 0, 200, 100}}));
  EXPECT_EQ(book.Clear(kBlack), (std::vector<Area>{{0, 0, 200, 100}}));
}

// Drawn a little, a clear fills and a present sends the rectangles drawn;
// drawn in more places than it keeps, whole squares.
TEST(SurfaceBookTest, ManyRectanglesDrawnBecomeSquares) {
  struct Case {
    const char* what;
    std::size_t count;
    std::vector<Area> filled;
  };
  // Pixels down the left-hand edge, over and over.
  const Case cases[] = {
      {"as many as it keeps", SurfaceBook::kMostMarks, {{0, 0, 1, 100}}},
      {"one more", SurfaceBook::kMostMarks + 1, {{0, 0, kSide, 100}}},
  };
  for (const Case& c : cases) {
    SurfaceBook book = Shown();
    std::vector<Area> drawn;
    for (std::size_t i = 0; i < c.count; ++i)
      drawn.push_back(Area{0, static_cast<int>(i % 100), 1, 1});
    for (const Area& area : drawn) book.Drawn(area);
    book.TakeChanged();
    const std::vector<Area> filled = book.Clear(kBlack);
    EXPECT_EQ(filled, c.filled) << c.what;
    EXPECT_EQ(book.TakeChanged(), filled) << c.what << ": the clear changes what it fills";
  }
}

TEST(SurfaceBookTest, APictureChangesWhereItWasAndWhereItIsWhileVisible) {
  SurfaceBook book = Shown();
  const int id = book.AddPicture(10, 10);
  EXPECT_EQ(id, 0);
  EXPECT_TRUE(book.PlacePicture(id, 100, 10, false));
  EXPECT_EQ(book.TakeChanged(), std::vector<Area>{}) << "hidden, it changes nothing";
  EXPECT_TRUE(book.PlacePicture(id, 100, 10, true));
  EXPECT_EQ(book.TakeChanged(), (std::vector<Area>{{100, 10, 10, 10}}));
  book.TakeDirty();
  EXPECT_FALSE(book.PlacePicture(id, 100, 10, true)) << "where it lies already";
  EXPECT_FALSE(book.TakeDirty());
  EXPECT_EQ(book.TakeChanged(), std::vector<Area>{});
  EXPECT_TRUE(book.PlacePicture(id, 10, 70, true));
  EXPECT_EQ(book.TakeChangedSpan(), (Area{0, 0, 128, 96})) << "from the old square to the new";
  EXPECT_EQ(book.Pictures().at(0).place, (Area{10, 70, 10, 10}));
  EXPECT_TRUE(book.Pictures().at(0).visible);
}

}  // namespace
}  // namespace forms

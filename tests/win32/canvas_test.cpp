// The Win32 canvas drawn on in memory and read back pixel by pixel: what the
// screens draw must land exactly, text must leave its background alone, and
// the pictures must lie above everything drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "forms/win32/win32_canvas.h"

namespace forms::win32 {
namespace {

constexpr int kDpi = 96;

std::uint32_t Rgb(Color c) {
  return (c.r << 16) | (c.g << 8) | c.b;
}

constexpr Color kGrey{40, 40, 40};
constexpr Color kWhite{255, 255, 255};
constexpr Color kRed{200, 30, 10};

// Every pixel of the canvas, row by row.
std::vector<std::uint32_t> Pixels(const Canvas& canvas) {
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < canvas.Height(); ++y) {
    for (int x = 0; x < canvas.Width(); ++x) pixels.push_back(canvas.PixelAt(x, y));
  }
  return pixels;
}

TEST(FontHeightTest, PointsBecomeThePixelsOfTheEm) {
  struct Case {
    double points;
    int dpi;
    int height;
  };
  for (const Case& c :
       {Case{8.25, 96, -11}, Case{24, 96, -32}, Case{14, 96, -19}, Case{72, 96, -96},
        Case{8.25, 120, -14}, Case{9.75, 96, -13}, Case{0.1, 96, -1}}) {
    EXPECT_EQ(FontHeight(c.points, c.dpi), c.height) << c.points << " pt at " << c.dpi << " dpi";
  }
}

TEST(CanvasTest, StartsBlackAndClearsEveryPixel) {
  Canvas canvas(7, 5, kDpi);
  for (std::uint32_t pixel : Pixels(canvas)) ASSERT_EQ(pixel, 0u);
  canvas.Clear(kRed);
  for (std::uint32_t pixel : Pixels(canvas)) ASSERT_EQ(pixel, Rgb(kRed));
}

TEST(CanvasTest, FillRectCoversExactlyItsPixels) {
  struct Case {
    int x, y, width, height;
  };
  // Inside, cut by the edges, and empty.
  for (const Case& c : {Case{2, 1, 3, 2}, Case{-2, -1, 4, 3}, Case{5, 3, 10, 10}, Case{3, 3, 0, 2},
                        Case{3, 3, 2, -1}}) {
    Canvas canvas(8, 6, kDpi);
    canvas.Clear(kGrey);
    canvas.FillRect(c.x, c.y, c.width, c.height, kRed);
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 8; ++x) {
        const bool inside = x >= c.x && x < c.x + c.width && y >= c.y && y < c.y + c.height;
        ASSERT_EQ(canvas.PixelAt(x, y), Rgb(inside ? kRed : kGrey))
            << "rect " << c.x << "," << c.y << " " << c.width << "x" << c.height << " at " << x
            << "," << y;
      }
    }
  }
}

TEST(CanvasTest, ResizeKeepsWhatWasDrawn) {
  Canvas canvas(4, 4, kDpi);
  canvas.FillRect(1, 1, 2, 2, kRed);
  canvas.Resize(6, 5);
  ASSERT_EQ(canvas.Width(), 6);
  ASSERT_EQ(canvas.Height(), 5);
  EXPECT_EQ(canvas.PixelAt(1, 1), Rgb(kRed));
  EXPECT_EQ(canvas.PixelAt(2, 2), Rgb(kRed));
  EXPECT_EQ(canvas.PixelAt(5, 4), 0u);  // new area is black
  EXPECT_EQ(canvas.PixelAt(0, 0), 0u);
}

class TextTest : public ::testing::Test {
 protected:
  // Draws `text` at (10, 10) on a grey canvas.
  std::vector<std::uint32_t> Drawn(const std::string& text, double points) {
    canvas_.Clear(kGrey);
    canvas_.DrawText(10, 10, text, points, kWhite);
    return Pixels(canvas_);
  }
  Canvas canvas_{240, 130, kDpi};
};

TEST_F(TextTest, LeavesTheBackgroundAroundTheGlyphs) {
  const std::string text = "Ж1 щ";
  const TextExtent extent = canvas_.MeasureText(text, 24);
  Drawn(text, 24);
  int ink = 0, untouched = 0;
  for (int y = 0; y < canvas_.Height(); ++y) {
    for (int x = 0; x < canvas_.Width(); ++x) {
      const std::uint32_t pixel = canvas_.PixelAt(x, y);
      // A glyph may overhang its advance by a pixel or two, never more.
      const bool inBox = x >= 8 && x < 10 + extent.width + 2 && y >= 10 && y < 10 + extent.height;
      if (!inBox) {
        ASSERT_EQ(pixel, Rgb(kGrey)) << "ink outside the text's extent at " << x << "," << y;
      } else if (pixel == Rgb(kGrey)) {
        ++untouched;
      } else if (pixel == Rgb(kWhite)) {
        ++ink;
      }
    }
  }
  EXPECT_GT(ink, 20);
  // Most of a text's box is the space between strokes: still the grey canvas.
  EXPECT_GT(untouched, extent.width * extent.height / 2);
}

TEST_F(TextTest, CyrillicLettersAreGlyphsOfTheirOwn) {
  // A face without Cyrillic would draw the same missing-glyph box for all of
  // them, the same as for a private-use character.
  const std::vector<std::uint32_t> zhe = Drawn("Ж", 24);
  const std::vector<std::uint32_t> sha = Drawn("Ш", 24);
  const std::vector<std::uint32_t> missing = Drawn("\xEE\x80\x80", 24);  // U+E000
  const std::vector<std::uint32_t> blank = Drawn("", 24);
  EXPECT_NE(zhe, blank);
  EXPECT_NE(zhe, sha);
  EXPECT_NE(zhe, missing);
  EXPECT_NE(sha, missing);
}

TEST(FaceTest, TheWindowsFaceServesAndAProportionalOneDoesNot) {
  // Lucida Console, or the system's stand-in for it, is monospaced with
  // Cyrillic; DejaVu Sans (fonts-dejavu-core under wine, Windows has it not)
  // is proportional and is refused with a reason that names it.
  Canvas window(10, 10, kDpi);
  EXPECT_EQ(window.FaceProblem(8.25), std::nullopt) << Narrow(window.FaceAt(8.25));
  Canvas proportional(10, 10, kDpi, L"DejaVu Sans");
  if (proportional.FaceAt(8.25) != L"DejaVu Sans") GTEST_SKIP() << "no DejaVu Sans here";
  const std::optional<forms::Said> problem = proportional.FaceProblem(8.25);
  ASSERT_TRUE(problem);
  EXPECT_NE(problem->Text().find("DejaVu Sans"), std::string::npos) << problem->Text();
  EXPECT_NE(problem->Text().find("proportional"), std::string::npos) << problem->Text();
}

TEST_F(TextTest, WidthIsTheSumOfTheAdvancesInOneMonospacedFace) {
  for (double points : {8.25, 14.0, 24.0, 72.0}) {
    const double one = canvas_.MeasureText("0", points).width;
    EXPECT_GT(one, 0) << points;
    for (const char* text : {"Ж", "ш", "W", "i", " ", "."}) {
      EXPECT_EQ(canvas_.MeasureText(text, points).width, one) << text << " at " << points;
    }
    EXPECT_EQ(canvas_.MeasureText("Нажмите Enter", points).width, 13 * one) << points;
    EXPECT_EQ(canvas_.MeasureText("", points).width, 0) << points;
  }
}

TEST_F(TextTest, HeightIsOneLineOfTheSize) {
  double previous = 0;
  for (double points : {8.25, 14.0, 24.0, 72.0}) {
    const double height = canvas_.MeasureText("Ж", points).height;
    // The line holds the em (points at 96 dpi) plus some room above and below.
    EXPECT_GE(height, -FontHeight(points, kDpi)) << points;
    EXPECT_LT(height, -FontHeight(points, kDpi) * 1.5) << points;
    EXPECT_GT(height, previous) << points;
    EXPECT_EQ(canvas_.MeasureText("", points).height, height) << points;
    EXPECT_EQ(canvas_.MeasureText("Ж1 Q", points).height, height) << points;
    previous = height;
  }
}

class ComposeTest : public ::testing::Test {
 protected:
  static constexpr int kSide = 20;
  static constexpr std::uint32_t kBlue = 0xFF0000C0u;
  static constexpr std::uint32_t kGreen = 0xFF00C000u;

  static Image Square(int side, std::uint32_t argb) {
    return Image{side, side, std::vector<std::uint32_t>(static_cast<size_t>(side * side), argb)};
  }
  // Paints `area` onto a stand-in window (a second canvas, dark grey) and
  // reads its pixel at (x, y).
  std::uint32_t Painted(int x, int y, RECT area = {0, 0, kSide, kSide}) {
    Canvas window(kSide, kSide, kDpi);  // stands in for the window's DC
    window.Clear(Color{9, 9, 9});
    canvas_.Compose(window.Dc(), area);
    return window.PixelAt(x, y);
  }

  Canvas canvas_{kSide, kSide, kDpi};
};

TEST_F(ComposeTest, AVisiblePictureLiesAboveWhatIsDrawnBeforeAndAfter) {
  canvas_.Clear(kGrey);
  canvas_.AddPicture(Square(4, kBlue));
  canvas_.PlacePicture(0, 5, 6, true);
  canvas_.FillRect(0, 0, kSide, kSide, kRed);  // drawn "over" it on the surface
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const bool picture = x >= 5 && x < 9 && y >= 6 && y < 10;
      ASSERT_EQ(Painted(x, y), picture ? (kBlue & 0xFFFFFFu) : Rgb(kRed)) << x << "," << y;
    }
  }
}

TEST_F(ComposeTest, AHiddenPictureShowsTheSurfaceThatKeptItsPixels) {
  canvas_.Clear(kGrey);
  canvas_.AddPicture(Square(4, kBlue));
  canvas_.PlacePicture(0, 5, 6, true);
  canvas_.FillRect(6, 7, 1, 1, kRed);
  canvas_.PlacePicture(0, 5, 6, false);
  EXPECT_EQ(Painted(6, 7), Rgb(kRed));
  EXPECT_EQ(Painted(5, 6), Rgb(kGrey));
}

TEST_F(ComposeTest, TheLastPictureAddedIsOnTop) {
  canvas_.AddPicture(Square(6, kBlue));
  canvas_.AddPicture(Square(6, kGreen));
  canvas_.PlacePicture(0, 2, 2, true);
  canvas_.PlacePicture(1, 5, 5, true);
  EXPECT_EQ(Painted(3, 3), kBlue & 0xFFFFFFu);
  EXPECT_EQ(Painted(6, 6), kGreen & 0xFFFFFFu);  // where both lie
  EXPECT_EQ(Painted(10, 10), kGreen & 0xFFFFFFu);
  EXPECT_EQ(Painted(12, 12), 0u);  // the black canvas
}

TEST_F(ComposeTest, PaintsOnlyTheAreaAsked) {
  canvas_.Clear(kRed);
  canvas_.AddPicture(Square(6, kBlue));
  canvas_.PlacePicture(0, 0, 0, true);
  const RECT area{4, 4, 10, 10};
  EXPECT_EQ(Painted(5, 5, area), kBlue & 0xFFFFFFu);
  EXPECT_EQ(Painted(8, 8, area), Rgb(kRed));
  EXPECT_EQ(Painted(2, 2, area), 0x090909u);    // picture outside the area
  EXPECT_EQ(Painted(12, 12, area), 0x090909u);  // canvas outside the area
}

TEST_F(ComposeTest, OnlyRealChangesAskForAPaint) {
  canvas_.TakeDirty();
  canvas_.AddPicture(Square(4, kBlue));
  canvas_.PlacePicture(0, 0, 0, false);  // as it was: hidden at the origin
  EXPECT_FALSE(canvas_.TakeDirty());
  canvas_.PlacePicture(0, 3, 0, false);
  EXPECT_TRUE(canvas_.TakeDirty());
  canvas_.PlacePicture(0, 3, 0, true);
  EXPECT_TRUE(canvas_.TakeDirty());
  canvas_.MeasureText("Ж", 24);
  EXPECT_FALSE(canvas_.TakeDirty());
  canvas_.DrawText(0, 0, "Ж", 24, kWhite);
  EXPECT_TRUE(canvas_.TakeDirty());
}

// Long runs of draws, clears (mostly of one colour, as the screens clear),
// pictures placed and paints of what changed, the same on every run. The
// canvas holds after every clear what filling all of it would leave; and a
// stand-in window painted only where the canvas says it changed (as the back
// end invalidates) shows after every paint the canvas with the pictures over
// it, as does any part of it painted anew (an expose).
TEST(PartialTest, ClearsAndPaintsOfWhatChangedLeaveWhatFullOnesWould) {
  constexpr int kWidth = 150, kHeight = 100;
  Canvas canvas(kWidth, kHeight, kDpi);
  Canvas full(kWidth, kHeight, kDpi);  // every clear fills all of it
  Canvas window(kWidth, kHeight, kDpi);
  struct Placed {
    Image image;
    int left = 0, top = 0;
    bool visible = false;
  };
  std::vector<Placed> pictures;
  for (const std::uint32_t argb : {0xFF2040F0u, 0xFFF0C000u, 0xFF00A000u}) {
    const int side = 20 + 13 * static_cast<int>(pictures.size());
    pictures.push_back(
        {Image{side, side, std::vector<std::uint32_t>(static_cast<size_t>(side * side), argb)}});
    canvas.AddPicture(pictures.back().image);
  }
  // The canvas as it must be, with the pictures over it, the last on top.
  const auto expected = [&] {
    std::vector<std::uint32_t> pixels = Pixels(full);
    for (const Placed& p : pictures) {
      if (!p.visible) continue;
      for (int y = std::max(p.top, 0); y < std::min(p.top + p.image.height, kHeight); ++y) {
        for (int x = std::max(p.left, 0); x < std::min(p.left + p.image.width, kWidth); ++x) {
          pixels[static_cast<size_t>(y * kWidth + x)] =
              p.image.argb[static_cast<size_t>((y - p.top) * p.image.width + x - p.left)] &
              0xFFFFFFu;
        }
      }
    }
    return pixels;
  };
  const auto paint = [&](const RECT& area) { canvas.Compose(window.Dc(), area); };
  const auto firstDifference = [](const std::vector<std::uint32_t>& shown,
                                  const std::vector<std::uint32_t>& want) {
    for (size_t i = 0; i < shown.size(); ++i) {
      if (shown[i] != want[i]) {
        // Appended, not a literal + a temporary: GCC 12 at -O3 warns falsely of
        // overlapping copies there (its bug 105329).
        std::string place(1, '(');
        place += std::to_string(i % kWidth);
        place += ", ";
        place += std::to_string(i / kWidth);
        place += ')';
        return place;
      }
    }
    return std::string();
  };

  std::mt19937 random(29);
  const auto pick = [&](int below) {
    return static_cast<int>(random() % static_cast<unsigned>(below));
  };
  const char* texts[] = {"00", "Ж", "jW", "Нажмите Enter"};
  for (int step = 0; step < 600; ++step) {
    const Color color{static_cast<std::uint8_t>(pick(256)), static_cast<std::uint8_t>(pick(256)),
                      static_cast<std::uint8_t>(pick(256))};
    const int op = pick(20);
    if (op < 2) {
      const Color clear = pick(5) == 0 ? kGrey : Color{0, 0, 0};
      canvas.Clear(clear);
      full.FillRect(0, 0, kWidth, kHeight, clear);
      ASSERT_EQ(firstDifference(Pixels(canvas), Pixels(full)), "") << "step " << step;
    } else if (op < 7) {
      const bool wide = pick(6) == 0;
      const int x = pick(kWidth + 20) - 10, y = pick(kHeight + 20) - 10;
      const int w = wide ? pick(kWidth) : 1 + pick(10), h = wide ? pick(50) : 1 + pick(10);
      canvas.FillRect(x, y, w, h, color);
      full.FillRect(x, y, w, h, color);
    } else if (op < 11) {
      const int x = pick(kWidth + 20) - 10, y = pick(kHeight + 20) - 10;
      const char* text = texts[pick(4)];
      const double points = pick(3) == 0 ? 24 : 14;
      canvas.DrawText(x, y, text, points, color);
      full.DrawText(x, y, text, points, color);
    } else if (op < 14) {
      const int id = pick(3);
      Placed& p = pictures[static_cast<size_t>(id)];
      p.left = pick(kWidth + 40) - 40;
      p.top = pick(kHeight + 40) - 40;
      p.visible = pick(3) != 0;
      canvas.PlacePicture(id, p.left, p.top, p.visible);
    } else {
      for (const RECT& rect : canvas.TakeChanged()) paint(rect);
      ASSERT_EQ(firstDifference(Pixels(window), expected()), "") << "step " << step;
      if (op == 19) {
        // Between two handlers, a part of the window is to be painted again.
        const RECT lost{pick(kWidth), pick(kHeight), pick(kWidth) + 1, pick(kHeight) + 1};
        window.FillRect(lost.left, lost.top, lost.right - lost.left, lost.bottom - lost.top,
                        Color{9, 9, 9});
        paint(lost);
        ASSERT_EQ(firstDifference(Pixels(window), expected()), "") << "exposed, step " << step;
      }
    }
  }
}

}  // namespace
}  // namespace forms::win32

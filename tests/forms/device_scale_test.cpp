// Logical pixels to device pixels at the desktop's scale: what a desktop's DPI
// means, where positions and sizes land, and what the pictures become.
#include "forms/device_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "assets/assets.h"

namespace {

using forms::Area;
using forms::DeviceScale;
using forms::Image;

TEST(DeviceScale, ADesktopsDpiIsItsScaleAndNonsenseIsScaleOne) {
  struct Case {
    double dpi;
    double factor;
  };
  const Case cases[] = {
      {96, 1},
      {192, 2},
      {144, 1.5},
      {120, 1.25},
      {288, 3},
      {72, 0.75},
      {0, 1},
      {-192, 1},
      {std::numeric_limits<double>::quiet_NaN(), 1},
      {std::numeric_limits<double>::infinity(), 1},
      {9600, 8},
      {24, 0.5},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(DeviceScale::FromDpi(c.dpi).Factor(), c.factor) << c.dpi << " dpi";
  }
}

// The desktop's scale, lowered so that the screen holds the layout's least
// size (here 1090 x 777 logical pixels at every scale), never below 1.
TEST(FitScale, TheDesktopsScaleUnlessTheScreenIsTooSmallForTheLayoutButNeverBelowOne) {
  struct Case {
    double desktop;
    double deviceWidth, deviceHeight;
    double factor;
  };
  const Case cases[] = {
      {1.5, 1920, 1080, 1080.0 / 777},  // 1280 x 720 would cut the table
      {2, 1920, 1080, 1080.0 / 777},
      {2, 2560, 1600, 2},  // 1280 x 800 holds it
      {2, 2880, 1800, 2},
      {1.25, 1366, 768, 1},              // too low even at 1: kept at 1
      {8, 1280, 800, 800.0 / 777},       // a desktop's absurd DPI, held at 8
      {1.5, 1500, 4000, 1500.0 / 1090},  // a portrait screen: its width decides
      {1, 800, 600, 1},                  // at 1 the screen keeps its overlap
      {0.75, 1920, 1080, 0.75},          // a desktop's scale below 1 is its own
      {1.25, 1920, 1080, 1.25},
  };
  for (const Case& c : cases) {
    const DeviceScale fitted = forms::FitScale(DeviceScale(c.desktop), c.deviceWidth,
                                               c.deviceHeight, [](const DeviceScale&) {
                                                 return forms::ClientSize{1090, 777};
                                               });
    EXPECT_DOUBLE_EQ(fitted.Factor(), c.factor)
        << "scale " << c.desktop << " on " << c.deviceWidth << " x " << c.deviceHeight;
  }
  const DeviceScale unneeded = forms::FitScale(
      DeviceScale(2), 100, 100, [](const DeviceScale&) { return forms::ClientSize{}; });
  EXPECT_EQ(unneeded.Factor(), 2) << "a form that needs no size keeps the desktop's scale";
}

// A face whose extents grow as it is rasterised smaller: the scale chosen is
// one at which what was measured at that very scale fits.
TEST(FitScale, TheLeastSizeIsMeasuredAgainAtTheLowerScale) {
  std::vector<double> asked;
  const auto leastAt = [&](const DeviceScale& scale) {
    asked.push_back(scale.Factor());
    return forms::ClientSize{1000 + 100 / scale.Factor(), 700};
  };
  const DeviceScale fitted = forms::FitScale(DeviceScale(2), 1920, 1400, leastAt);
  ASSERT_GE(asked.size(), 2u);
  EXPECT_EQ(asked.front(), 2);
  EXPECT_EQ(asked.back(), fitted.Factor()) << "the scale chosen was never measured";
  EXPECT_LT(fitted.Factor(), 2);
  EXPECT_LE(fitted.Factor() * (1000 + 100 / fitted.Factor()), 1920);
  EXPECT_GT(fitted.Factor(), 1.81) << "far below the 1.82 that fits";
}

TEST(DeviceScale, PositionsAndSizesAreScaledAndRoundedEachOnItsOwn) {
  struct Case {
    double factor;
    Area logical;
    Area device;
  };
  const Case cases[] = {
      // Scale 1 changes nothing, not even an empty or negative size.
      {1, {-1, 7, 2, 0}, {-1, 7, 2, 0}},
      {1, {603, 299, 74, -3}, {603, 299, 74, -3}},
      {2, {-1, 7, 2, 1284}, {-2, 14, 4, 2568}},
      {3, {5, 0, 1, 2}, {15, 0, 3, 6}},
      // 2.5 device pixels is 3 wherever the line lies: every line of the
      // lattice is as wide as every other.
      {1.25, {0, 1, 2, 2}, {0, 1, 3, 3}},
      {1.25, {2, 3, 2, 2}, {3, 4, 3, 3}},
      {1.5, {1, 3, 2, 126}, {2, 5, 3, 189}},
      // A line stays visible on a desktop that makes everything smaller.
      {0.5, {3, 5, 1, 1}, {2, 3, 1, 1}},
  };
  for (const Case& c : cases) {
    const DeviceScale scale(c.factor);
    const Area& l = c.logical;
    EXPECT_EQ(scale.ToDevice(l.x, l.y, l.w, l.h), c.device)
        << "(" << l.x << ", " << l.y << ") " << l.w << " x " << l.h << " at " << c.factor;
    EXPECT_EQ(scale.ToDevice(l.x), c.device.x);
  }
}

TEST(DeviceScale, TextIsMeasuredAtItsDeviceSizeAndClicksComeBackExactly) {
  const DeviceScale scale(2);
  EXPECT_DOUBLE_EQ(scale.DevicePoints(24), 48);  // 64 device pixels, not 32 enlarged
  const forms::TextExtent extent = scale.ToLogical(forms::TextExtent{39, 75});
  EXPECT_DOUBLE_EQ(extent.width, 19.5);
  EXPECT_DOUBLE_EQ(extent.height, 37.5);
  EXPECT_DOUBLE_EQ(scale.ToLogical(2541), 1270.5);
  EXPECT_DOUBLE_EQ(DeviceScale(1.25).ToLogical(1366), 1092.8);
}

std::uint32_t Grey(int level) {
  const auto v = static_cast<std::uint32_t>(level);
  return 0xFF000000u | v << 16 | v << 8 | v;
}

// A row of picture pixels, and what a scale makes of it.
TEST(DeviceScale, PicturesTakeTheAverageOfWhatEachDevicePixelCovers) {
  struct Case {
    std::string what;
    double factor;
    std::vector<std::uint32_t> row;
    std::vector<std::uint32_t> device;
  };
  const std::uint32_t black = Grey(0), white = Grey(255);
  const Case cases[] = {
      {"whole scales repeat each pixel",
       2,
       {black, white, Grey(7)},
       {black, black, white, white, Grey(7), Grey(7)}},
      {"an edge at 1.5 takes one mixed pixel", 1.5, {black, white}, {black, Grey(128), white}},
      {"1.25: each pixel keeps its share",
       1.25,
       {black, white, black, white},
       {black, Grey(191), Grey(128), Grey(64), white}},
      {"a transparent neighbour thins the colour out, not darkens it",
       1.5,
       {0x00000000u, 0xFFFF0000u},
       {0x00000000u, 0x80FF0000u, 0xFFFF0000u}},
      {"scale 1 is the picture itself", 1, {Grey(1), Grey(2)}, {Grey(1), Grey(2)}},
  };
  for (const Case& c : cases) {
    const int width = static_cast<int>(c.row.size());
    const Image image{width, 1, c.row};
    const Image device = DeviceScale(c.factor).Enlarge(image);
    EXPECT_EQ(device.width, static_cast<int>(c.device.size())) << c.what;
    // A row of one pixel stays one high below scale 1.5.
    ASSERT_EQ(device.height, static_cast<int>(std::floor(c.factor + 0.5))) << c.what;
    for (int y = 0; y < device.height; ++y) {
      const std::vector<std::uint32_t> row(device.argb.begin() + y * device.width,
                                           device.argb.begin() + (y + 1) * device.width);
      EXPECT_EQ(row, c.device) << c.what << ", row " << y;
    }
  }
}

// On the real artwork: at 2 every picture pixel is a 2 x 2 square; at 1.25
// and 1.5 the sharp edge between the three bright innermost rings (rings 12
// to 14, red 204 and more) and the dark centre takes at most one mixed pixel,
// and the centre is its own colour right after it.
TEST(DeviceScale, TheTeleportersRingsStaySharp) {
  const Image red = assets::TeleporterPictures()[0];
  const Image twice = DeviceScale(2).Enlarge(red);
  ASSERT_EQ(twice.width, 2 * red.width);
  ASSERT_EQ(twice.height, 2 * red.height);
  long wrong = 0;
  for (int y = 0; y < twice.height; ++y) {
    for (int x = 0; x < twice.width; ++x) {
      wrong += twice.argb[static_cast<std::size_t>(y * twice.width + x)] !=
               red.argb[static_cast<std::size_t>(y / 2 * red.width + x / 2)];
    }
  }
  EXPECT_EQ(wrong, 0);

  const auto redAt = [](const Image& image, int x, int y) {
    return static_cast<int>((image.argb[static_cast<std::size_t>(y * image.width + x)] >> 16) &
                            0xFF);
  };
  const int middle = red.height / 2;
  constexpr int kInnerRings = 12, kCentre = 15, kDimmestInner = 204;
  ASSERT_GE(redAt(red, kInnerRings, middle), kDimmestInner);
  const int centre = redAt(red, kCentre, middle);
  ASSERT_LT(centre, 16);
  for (const double factor : {1.25, 1.5}) {
    const Image device = DeviceScale(factor).Enlarge(red);
    EXPECT_EQ(device.width, static_cast<int>(std::floor(red.width * factor + 0.5)));
    const int y = device.height / 2;
    int mixed = 0;
    for (int x = static_cast<int>(std::ceil(kInnerRings * factor)); x < device.width / 2; ++x) {
      const int v = redAt(device, x, y);
      mixed += v > centre && v < kDimmestInner;
    }
    EXPECT_LE(mixed, 1) << "at " << factor;
    EXPECT_EQ(redAt(device, static_cast<int>(std::ceil(kCentre * factor)), y), centre)
        << "at " << factor;
  }
}

}  // namespace

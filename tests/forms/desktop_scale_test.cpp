// The desktop's DPI as the SDL back end reads it from the X resources, looked
// up as the desktop's other programs look it up.
#include "forms/sdl/desktop_scale.h"

#include <gtest/gtest.h>

namespace {

TEST(XftDpi, IsReadFromTheResourcesAsTheTextRendererReadsThem) {
  struct Case {
    const char* resources;
    double dpi;
  };
  const Case cases[] = {
      // As xrdb -query prints what a desktop at scale 2 set.
      {"Xft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n", 192},
      {"Xft.dpi: 144.0", 144},
      {"*dpi: 120\n", 120},
      {"Xft*dpi: 108", 108},
      // A more particular resource wins, as it does for every program.
      {"*dpi: 120\nXft.dpi: 96\n", 96},
      // None named, or nothing that reads as a number.
      {"Xcursor.size: 48\n", 0},
      {"Xft.dpi: large\n", 0},
      {"", 0},
      {nullptr, 0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(forms::sdl::XftDpi(c.resources), c.dpi)
        << (c.resources ? c.resources : "(no resources)");
  }
}

}  // namespace

// The shared rules of the window layer, on the recording back end.
#include "forms/form.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "forms/face.h"
#include "forms/random.h"
#include "forms/recording/recording_backend.h"
#include "forms/rounding.h"

namespace {

using forms::Op;

// Rounded sends ties to the even neighbour, so 48.5 gives 48 but 49.5 gives 50. HalfRounded halves
// that rounded whole number and drops the fraction toward zero. The order matters: 1153.4 becomes
// 1153 and then 576, while halving first would give 576.7 and round to 577. For negatives, -101
// gives -50, where rounding down would give -51.
TEST(Rounding, HalfRoundedRoundsTiesToEvenThenTruncatesTowardZero) {
  struct Case {
    double value;
    int rounded;
    int half;
  };
  const Case cases[] = {
      {523, 523, 261}, {401, 401, 200}, {535, 535, 267}, {-101, -101, -50}, {-75, -75, -37},
      {-5, -5, -2},    {48.5, 48, 24},  {49.5, 50, 25},  {2.5, 2, 1},       {3.5, 4, 2},
      {-2.5, -2, -1},  {-3.5, -4, -2},  {0.49, 0, 0},    {0.51, 1, 0},      {1153.4, 1153, 576},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(forms::Rounded(c.value), c.rounded) << c.value;
    EXPECT_EQ(forms::HalfRounded(c.value), c.half) << c.value;
  }
}

// Components are clamped and not cut to their low eight bits, which would turn 256 into 0 and 300
// into 44.
TEST(Color, ComponentsAbove255CountAs255) {
  // The parentheses around the braced colour keep the macro from splitting it at its commas.
  EXPECT_EQ(forms::RGB(256, 300, 225), (forms::Color{255, 255, 225}));
  EXPECT_EQ(forms::RGB(255, 0, 32), (forms::Color{255, 0, 32}));
}

class FormTest : public testing::Test {
 protected:
  FormTest() : backend(800, 600), form(backend) {
    // At 10 points each character measures 7 wide and 15 high. The expected positions and extents
    // in the tests below follow from these numbers.
    backend.SetMetrics(10, 7, 15);
    form.SetFontSize(10);
  }
  // Declared before the form, which is built on it, so it is constructed first and destroyed last.
  forms::RecordingBackend backend;
  forms::Form form;
};

// Only the drawn coordinates are rounded; the position itself keeps its fraction. The first text
// goes to (40.4, 19.6), drawn at (40,20), and the next to 19.6 + 15 = 34.6, drawn at 35. Storing
// rounded positions would end at 50 instead of 49.6.
TEST_F(FormTest, PrintDrawsAtTheTextPositionThenMovesToTheNextLine) {
  form.SetForeColor(forms::RGB(1, 2, 3));
  form.SetCurrentX(40.4);
  form.SetCurrentY(19.6);
  form.Print("Жук");
  form.Print("A");
  ASSERT_EQ(backend.Ops().size(), 2u);
  EXPECT_EQ(forms::Describe(backend.Ops()[0]), "text (40,20) 10pt \"Жук\" rgb(1,2,3)");
  // The next line starts at the left edge, one text height further down.
  EXPECT_EQ(forms::Describe(backend.Ops()[1]), "text (0,35) 10pt \"A\" rgb(1,2,3)");
  EXPECT_EQ(form.CurrentX(), 0);
  EXPECT_DOUBLE_EQ(form.CurrentY(), 19.6 + 30);
}

TEST_F(FormTest, ClsClearsToBlackAndPutsTheTextPositionHome) {
  form.SetCurrentX(5);
  form.SetCurrentY(7);
  form.Cls();
  // Exactly one operation: moving the text position, by hand or through Cls, records nothing.
  ASSERT_EQ(backend.Ops().size(), 1u);
  EXPECT_EQ(forms::Describe(backend.Ops()[0]), "clear rgb(0,0,0)");
  EXPECT_EQ(form.CurrentX(), 0);
  EXPECT_EQ(form.CurrentY(), 0);
}

TEST_F(FormTest, TextExtentsAreMeasuredAtTheCurrentSize) {
  // Width goes by characters, not bytes: the three Cyrillic letters take six bytes in UTF-8 but
  // measure 3 x 7 = 21.
  EXPECT_EQ(form.TextWidth("Жук"), 21);
  EXPECT_EQ(form.TextHeight("Жук"), 15);
  form.SetFontSize(20);  // unset sizes measure points wide, twice as high
  // No metrics were set for 20 points, so two characters give 2 x 20 = 40 across, and the height
  // is also 2 x 20 = 40.
  EXPECT_EQ(form.TextWidth("ab"), 40);
  EXPECT_EQ(form.TextHeight("ab"), 40);
}

// Keeps the recorded order, so comparing the result with a list checks the number and sequence of
// the operations as well as their contents.
std::vector<std::string> Drawn(const forms::RecordingBackend& backend) {
  std::vector<std::string> out;
  for (const Op& op : backend.Ops()) out.push_back(forms::Describe(op));
  return out;
}

// The pen is centred on the line: with width 2 the rectangle starts 1 before the smaller end and
// is the distance plus 2 long. From x 10 to 110 that gives 9 and 102. The upward line from 90 to
// 40 gives top 39 and height 52, so the order of the ends doesn't matter.
TEST_F(FormTest, LinesAreDrawWidthWideWithBothEndsIncluded) {
  form.SetDrawWidth(2);
  form.SetForeColor(forms::RGB(64, 64, 64));
  form.Line(10, 20, 110, 20);  // horizontal
  form.Line(30, 90, 30, 40);   // vertical, drawn upwards
  const std::vector<std::string> expected = {
      "rect (9,19) 102x2 rgb(64,64,64)",
      "rect (29,39) 2x52 rgb(64,64,64)",
  };
  EXPECT_EQ(Drawn(backend), expected);
}

// The sides come in the order top, right, bottom, left, each 200 + 2 = 202 long, so they overlap
// at the corners. White is the colour in force when none has been set.
TEST_F(FormTest, BoxDrawsTheOutlineOnly) {
  form.SetDrawWidth(2);
  form.Line(100, 50, 300, 250, forms::LineOption::kBox);
  const std::vector<std::string> expected = {
      "rect (99,49) 202x2 rgb(255,255,255)",
      "rect (299,49) 2x202 rgb(255,255,255)",
      "rect (99,249) 202x2 rgb(255,255,255)",
      "rect (99,49) 2x202 rgb(255,255,255)",
  };
  EXPECT_EQ(Drawn(backend), expected);
}

// Both ends count, so (0,0) to (3,3) makes four stamps, each 1 up and left of its point. The first
// lies at (-1,-1): the form passes negative coordinates on without clipping them.
TEST_F(FormTest, SlantedLinesStampThePenAtEveryPoint) {
  form.SetDrawWidth(2);
  form.Line(0, 0, 3, 3);
  const std::vector<std::string> expected = {
      "rect (-1,-1) 2x2 rgb(255,255,255)",
      "rect (0,0) 2x2 rgb(255,255,255)",
      "rect (1,1) 2x2 rgb(255,255,255)",
      "rect (2,2) 2x2 rgb(255,255,255)",
  };
  EXPECT_EQ(Drawn(backend), expected);
}

// Records what reaches the handlers.
struct Events final : forms::FormEvents {
  void Load() override { log.push_back("load"); }
  // The key code and the modifier bits both go into the entry, so a wrong value in either fails
  // the comparison.
  void KeyDown(std::int16_t keyCode, int shift) override {
    log.push_back("key " + std::to_string(keyCode) + " " + std::to_string(shift));
  }
  void PictureClick(std::int16_t index) override {
    log.push_back("click " + std::to_string(index));
  }
  std::vector<std::string> log;
};

forms::Image Square(int side) {
  return forms::Image{side, side, std::vector<std::uint32_t>(static_cast<size_t>(side * side))};
}

// Pictures are numbered in the order they are added, so a is 0 and b is 1. They start hidden with
// their top at 0, which is why b needs no call to hide it and a press at y 5 is inside a.
TEST_F(FormTest, AClickReachesOnlyAVisiblePicturePressedAndReleasedOnIt) {
  forms::PictureBox& a = form.AddPicture(Square(10));
  forms::PictureBox& b = form.AddPicture(Square(10));
  a.SetLeft(0);
  b.SetLeft(100);
  a.SetVisible(true);
  Events events;
  struct Step {
    double downX, upX;
    const char* expected;  // nullptr: nothing delivered
  };
  const Step steps[] = {
      {5, 5, "click 0"},    // pressed and released on a
      {5, 9.9, "click 0"},  // still inside a
      {5, 10, nullptr},     // released just outside
      {105, 105, nullptr},  // b is hidden
      {50, 5, nullptr},     // pressed outside, released on a
      {5, 105, nullptr},    // pressed on a, released on hidden b
  };
  for (const Step& step : steps) {
    events.log.clear();
    // With no button named the form takes the left one. The press only notes where it fell; the
    // handlers are passed in with the release, which delivers the click.
    form.RaiseMouseDown(step.downX, 5);
    form.RaiseMouseUp(events, step.upX, 5);
    // A null expectation needs its own branch, because a std::string can't be built from a null
    // pointer.
    if (step.expected) {
      EXPECT_EQ(events.log, std::vector<std::string>{step.expected})
          << step.downX << "->" << step.upX;
    } else {
      EXPECT_TRUE(events.log.empty()) << step.downX << "->" << step.upX;
    }
  }
  // Hidden between press and release: no click.
  events.log.clear();
  form.RaiseMouseDown(5, 5);
  // Visibility counts at the release too: the press landed on a visible picture, yet the click is
  // dropped.
  a.SetVisible(false);
  form.RaiseMouseUp(events, 5, 5);
  EXPECT_TRUE(events.log.empty());
}

// Back ends hand on every button; only the left one's press and release on
// the same picture click, and the others neither click nor disturb a click.
TEST_F(FormTest, OnlyTheLeftButtonClicksAndTheOthersChangeNothing) {
  forms::PictureBox& a = form.AddPicture(Square(10));
  a.SetVisible(true);
  Events events;
  using Button = forms::MouseButton;
  struct Press {
    bool down;
    Button button;
    double x;
  };
  struct Case {
    const char* name;
    std::vector<Press> presses;
    bool clicks;
  };
  // The last row guards the remembered press. Were the right press at 50, outside the picture, to
  // overwrite it, the left release at 5 would no longer click.
  const Case cases[] = {
      {"left", {{true, Button::kLeft, 5}, {false, Button::kLeft, 5}}, true},
      {"right", {{true, Button::kRight, 5}, {false, Button::kRight, 5}}, false},
      {"middle", {{true, Button::kMiddle, 5}, {false, Button::kMiddle, 5}}, false},
      {"another", {{true, Button::kOther, 5}, {false, Button::kOther, 5}}, false},
      {"right pressed, left released",
       {{true, Button::kRight, 5}, {false, Button::kLeft, 5}},
       false},
      {"left pressed, right released",
       {{true, Button::kLeft, 5}, {false, Button::kRight, 5}},
       false},
      {"right pressed and released elsewhere during a left click",
       {{true, Button::kLeft, 5},
        {true, Button::kRight, 50},
        {false, Button::kRight, 50},
        {false, Button::kLeft, 5}},
       true},
  };
  for (const Case& c : cases) {
    events.log.clear();
    for (const Press& press : c.presses) {
      if (press.down) {
        form.RaiseMouseDown(press.x, 5, press.button);
      } else {
        form.RaiseMouseUp(events, press.x, 5, press.button);
      }
    }
    // A left click after each case starts afresh.
    form.RaiseMouseUp(events, 50, 5);
    // Compared only after the extra release at 50, which must itself deliver nothing. It also uses
    // up the press left pending by the row that releases another button, so that press can't leak
    // into the next row.
    EXPECT_EQ(events.log,
              c.clicks ? std::vector<std::string>{"click 0"} : std::vector<std::string>{})
        << c.name;
  }
}

TEST_F(FormTest, PicturesReportTheirPlaceToTheBackEnd) {
  forms::PictureBox& a = form.AddPicture(Square(126));
  EXPECT_EQ(a.Width(), 126);
  EXPECT_EQ(a.Height(), 126);
  a.SetLeft(1137.6);
  a.SetTop(20);
  a.SetVisible(true);
  // Stops the test here if nothing was recorded, since back() on an empty list is undefined.
  ASSERT_FALSE(backend.Ops().empty());
  // The position is rounded, 1137.6 to 1138, and reported even though it lies beyond the 800 wide
  // client area.
  EXPECT_EQ(forms::Describe(backend.Ops().back()), "picture 0 (1138,20) visible");
}

TEST(PointsTest, TheScreensSizesAreWholePixelsAtTheLogicalDpi) {
  struct Case {
    double points, dpi, pixels;
    int quarters;
  };
  // Pixels are points x dpi / 72, unrounded: 8.25 gives 11 at the logical dpi and 22 at twice
  // that, and 14 gives 18 2/3. Quarter points are points x 4, so 8.25 gives 33 whatever the dpi.
  const Case cases[] = {
      {8.25, forms::kLogicalDpi, 11, 33},     {14, forms::kLogicalDpi, 14 * 4 / 3.0, 56},
      {24, forms::kLogicalDpi, 32, 96},       {72, forms::kLogicalDpi, 96, 288},
      {8.25, 2 * forms::kLogicalDpi, 22, 33},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(forms::PointsToPixels(c.points, c.dpi), c.pixels) << c.points << " pt";
    EXPECT_EQ(forms::QuarterPoints(c.points), c.quarters) << c.points << " pt";
  }
}

TEST(ShiftBitsTest, EachModifierHasItsOwnBit) {
  struct Case {
    bool shift, ctrl, alt;
    int bits;
  };
  // The last row checks that modifiers held together are combined into one value.
  const Case cases[] = {
      {false, false, false, 0},
      {true, false, false, forms::kShiftMask},
      {false, true, false, forms::kCtrlMask},
      {false, false, true, forms::kAltMask},
      {true, true, true, forms::kShiftMask | forms::kCtrlMask | forms::kAltMask},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(forms::ShiftBits(c.shift, c.ctrl, c.alt), c.bits)
        << c.shift << " " << c.ctrl << " " << c.alt;
  }
}

TEST_F(FormTest, NothingIsDeliveredAfterEndAndLoadComesOnce) {
  forms::PictureBox& a = form.AddPicture(Square(10));
  a.SetVisible(true);
  Events events;
  form.RaiseLoad(events);
  form.RaiseLoad(events);
  form.RaiseKeyDown(events, 13, forms::kShiftMask);
  form.End();
  form.RaiseKeyDown(events, 13, 0);
  // This press and release would click the visible picture if the form had not ended.
  form.RaiseMouseDown(5, 5);
  form.RaiseMouseUp(events, 5, 5);
  EXPECT_EQ(events.log, (std::vector<std::string>{"load", "key 13 1"}));
  EXPECT_TRUE(form.Ended());
}

TEST(ClockRandom, ValuesLieInTheUnitIntervalAndSeedsDiffer) {
  forms::ClockRandom random(1);
  // Each starts at the opposite end of the interval, so the first draws replace them.
  float lowest = 1, highest = 0;
  for (int i = 0; i < 1'000'000; ++i) {
    const float r = random.Rnd();
    ASSERT_GE(r, 0.0f);
    // One itself is excluded; a value just below it must not round up to 1 as a float.
    ASSERT_LT(r, 1.0f);
    lowest = std::min(lowest, r);
    highest = std::max(highest, r);
  }
  // Among a million even draws about ten fall within 1e-5 of each end, so missing either end
  // points to a generator that doesn't cover the interval.
  EXPECT_LT(lowest, 1e-5f);
  EXPECT_GT(highest, 1 - 1e-5f);

  // Two generators seeded from the clock one after the other draw apart.
  forms::ClockRandom first, second;
  first.Randomize();
  second.Randomize();
  std::vector<float> a, b;
  for (int i = 0; i < 8; ++i) {
    a.push_back(first.Rnd());
    b.push_back(second.Rnd());
  }
  // Whole sequences are compared, so a single chance match between the two doesn't fail the test.
  EXPECT_NE(a, b);
}

}  // namespace

// The pictures' pixels and their placements as the back end is told them.
class PictureLog final : public forms::Backend {
 public:
  double ClientWidth() const override { return 800; }
  double ClientHeight() const override { return 600; }
  void Show() override {}
  void Clear(forms::Color) override {}
  forms::TextExtent MeasureText(std::string_view, double) override { return {}; }
  void DrawText(int, int, std::string_view, double, forms::Color) override {}
  void FillRect(int, int, int, int, forms::Color) override {}
  // Numbers pictures by arrival, and logs the first pixel to tell whose pixels came. An image
  // without pixels would throw here.
  void AddPicture(const forms::Image& image) override {
    log.push_back("add " + std::to_string(added++) + " " + std::to_string(image.width) + "x" +
                  std::to_string(image.height) + " " + std::to_string(image.argb.at(0)));
  }
  void PlacePicture(int id, int, int, bool) override {
    log.push_back("place " + std::to_string(id));
  }
  // The picture makers in the test below write here too, so one list shows how making, adding and
  // placing interleave.
  std::vector<std::string> log;
  int added = 0;
};

// Pictures added by their size have their pixels made only once the back end
// asks for them (after its first screen) or a picture is first placed; the
// back end gets every picture's pixels once, in the order they were added,
// and never a placement of a picture it has no pixels for.
TEST(FormPictures, PixelsAreMadeWhenHandedOrFirstPlacedAndReachTheBackEndInOrder) {
  // Steps: 's' adds a picture by its size (10 x 20), 'i' one with its pixels
  // (4 x 4), 'h' hands the waiting pixels, '0'..'9' places that picture.
  struct Case {
    const char* steps;
    std::vector<std::string> log;
  };
  // Numbers follow arrival, so a picture may not overtake an earlier one still waiting. In "si"
  // the second has its pixels but is held back, while in "is" the first goes out at once. In
  // "sis2", placing picture 2 first makes and adds 0, then adds 1, then makes and adds 2, and only
  // then places it.
  const Case cases[] = {
      {"ss", {}},
      {"ssh", {"make 0", "add 0 10x20 0", "make 1", "add 1 10x20 1"}},
      {"sshh", {"make 0", "add 0 10x20 0", "make 1", "add 1 10x20 1"}},
      {"ss1", {"make 0", "add 0 10x20 0", "make 1", "add 1 10x20 1", "place 1"}},
      {"sh0s", {"make 0", "add 0 10x20 0", "place 0"}},
      {"sh0sh", {"make 0", "add 0 10x20 0", "place 0", "make 1", "add 1 10x20 1"}},
      {"is", {"add 0 4x4 7"}},
      {"ish", {"add 0 4x4 7", "make 1", "add 1 10x20 1"}},
      {"si", {}},
      {"sih", {"make 0", "add 0 10x20 0", "add 1 4x4 7"}},
      {"sis", {}},
      {"sis2", {"make 0", "add 0 10x20 0", "add 1 4x4 7", "make 2", "add 2 10x20 2", "place 2"}},
      {"ii0", {"add 0 4x4 7", "add 1 4x4 7", "place 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    PictureLog backend;
    forms::Form form(backend);
    // These pointers are used after further pictures are added, as in "ii0", so the form must keep
    // its pictures at fixed addresses.
    std::vector<forms::PictureBox*> boxes;
    for (const char* step = c.steps; *step; ++step) {
      if (*step == 's') {
        // Read before the picture is added, when the count equals the number it is about to get.
        // It is captured by value, as the maker may run much later.
        const int id = form.PictureCount();
        boxes.push_back(&form.AddPicture(forms::PictureSource{
            10, 20, [&backend, id] {
              backend.log.push_back("make " + std::to_string(id));
              return forms::Image{10, 20, std::vector<std::uint32_t>(200, std::uint32_t(id))};
            }}));
      } else if (*step == 'i') {
        boxes.push_back(&form.AddPicture({4, 4, std::vector<std::uint32_t>(16, 7)}));
      } else if (*step == 'h') {
        form.HandPictures();
      } else {
        // Moving a picture reports its place even while it is hidden; none of these is ever shown.
        boxes.at(static_cast<std::size_t>(*step - '0'))->SetLeft(1);
      }
    }
    EXPECT_EQ(backend.log, c.log);
  }
}

// Before its pixels exist a picture already has its size: what the screens
// lay out and where a click lands.
TEST(FormPictures, APictureAddedByItsSizeIsThatSizeBeforeItsPixelsExist) {
  PictureLog backend;
  forms::Form form(backend);
  bool made = false;
  // The maker would return a 1 x 1 image, so a size taken from the pixels would show up as wrong.
  const forms::PictureBox& box = form.AddPicture({126, 63, [&made] {
                                                    made = true;
                                                    return Square(1);
                                                  }});
  EXPECT_EQ(box.Width(), 126);
  EXPECT_EQ(box.Height(), 63);
  // The right edge is exclusive: 125.5 is inside and 126 is outside. The test works on a hidden
  // picture as well.
  EXPECT_TRUE(box.Contains(125.5, 62.5));
  EXPECT_FALSE(box.Contains(126, 0));
  EXPECT_FALSE(made);
}

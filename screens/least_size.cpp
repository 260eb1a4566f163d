// The screens' extents on a window of a given size, worked out by their own
// placing rules, and the least size on which they all fit.
//
// Every x that the screens compute depends on the window's width alone and
// every y on its height alone, so the width and the height are found apart.
// Each rule below, once it holds, holds on every larger window too: every
// place grows with the window (a centred place by half as much) and never
// shrinks. So the least size is the first at which all rules hold.
#include "screens/least_size.h"

#include <array>
#include <cmath>
#include <cstddef>

#include "forms/rounding.h"
#include "screens/intro_screen.h"
#include "screens/reveal_screen.h"
#include "screens/table_screen.h"
#include "screens/trick_state.h"
#include "table/symbol_table.h"

namespace screens {
namespace {

using forms::HalfRounded;

// Where the form puts a position handed to it in floating point.
double Pixel(double v) {
  return std::floor(v + 0.5);
}

// A stretch along one axis, from `from` up to but not including `to`.
struct Span {
  double from = 0;
  double to = 0;
};

bool Apart(Span a, Span b) {
  return a.to + kApart <= b.from || b.to + kApart <= a.from;
}

// A text whose top was rounded to the nearest pixel may end up to half a pixel
// lower than its exact place: the closing line that ends at the bottom edge.
bool Within(Span a, double size) {
  return a.from >= 0 && a.to <= size + 0.5;
}

// A text `width` wide, centred on a window `size` wide.
Span Centred(double width, double size) {
  const double x = HalfRounded(size - width);
  return {x, x + width};
}

// The pen's stroke across a line `length` long that starts at `at`: the
// form's pen is a square, its extra pixel to the left of and above the point.
Span Stroke(double at, double length, int drawWidth) {
  const double from = at - drawWidth / 2;
  return {from, from + length + drawWidth};
}

// What the layout needs of the face and the pictures, measured once.
struct Measures {
  double creditWidth = 0;
  double creditHeight = 0;
  std::array<double, 4> introWidths{};
  std::array<double, 4> introHeights{};
  std::array<double, 5> instructionWidths{};
  double instructionHeight = 0;
  GridGeometry cell;  // its cellSize; the grid's place is the window's
  std::array<double, 3> closingWidths{};
  double closingHeight = 0;
  double pictureWidth = 0;
  double pictureHeight = 0;
  int drawWidth = 1;
};

// The sizes at which the screens print each text.
Measures Measure(forms::Form& form, const PictureArray& picSq) {
  const double fontSize = form.FontSize();
  Measures m;
  form.SetFontSize(forms::Form::kDesignFontSize);
  m.creditWidth = form.TextWidth(kCreditLine);
  m.creditHeight = form.TextHeight(kCreditLine);
  form.SetFontSize(kIntroFontSize);
  for (std::size_t k = 0; k < kIntroLines.size(); ++k) {
    m.introWidths[k] = form.TextWidth(kIntroLines[k]);
    m.introHeights[k] = form.TextHeight(kIntroLines[k]);
  }
  form.SetFontSize(kTableFontSize);
  for (std::size_t k = 0; k < kInstructions.size(); ++k) {
    m.instructionWidths[k] = form.TextWidth(kInstructions[k]);
  }
  m.instructionHeight = form.TextHeight(kInstructions[0]);
  m.cell = MeasureGrid(form);
  form.SetFontSize(kClosingFontSize);
  for (std::size_t k = 0; k < kClosingLines.size(); ++k) {
    m.closingWidths[k] = form.TextWidth(kClosingLines[k]);
  }
  m.closingHeight = form.TextHeight(kClosingLines[0]);
  m.pictureWidth = picSq[0]->Width();
  m.pictureHeight = picSq[0]->Height();
  m.drawWidth = form.DrawWidth();
  form.SetFontSize(fontSize);
  return m;
}

// Every text lies inside the window's width, and the side pictures beside the
// table (the reveal's frame lies where the table did).
bool FitsAcross(const Measures& m, double width) {
  bool fits = Within({0, m.creditWidth}, width);
  for (const double line : m.introWidths) fits = fits && Within(Centred(line, width), width);
  for (const double line : m.instructionWidths) fits = fits && Within(Centred(line, width), width);
  for (const double line : m.closingWidths) fits = fits && Within(Centred(line, width), width);
  GridGeometry g = m.cell;
  CentreGrid(g, width, 0);
  const Span grid = Stroke(g.gridLeft, table::kSide * g.cellSize, m.drawWidth);
  std::array<Span, kTeleporters> pictures;
  for (int i = 0; i < kTeleporters; ++i) {
    const double left = Pixel(TeleporterPlace(i, width, 0, m.pictureWidth, m.pictureHeight).left);
    pictures[static_cast<std::size_t>(i)] = {left, left + m.pictureWidth};
  }
  for (const Span& picture : pictures) fits = fits && Within(picture, width);
  return fits && Within(grid, width) && Apart(pictures[0], grid) && Apart(grid, pictures[2]);
}

// From the top down: the credit above the intro's block; the instructions,
// then the table, then the bottom picture, with the side pictures below the
// instructions and above the bottom one; the reveal's frame above its closing
// lines. All of it inside the window's height.
bool FitsDown(const Measures& m, double height) {
  const Span credit{0, m.creditHeight};
  const Span intro{static_cast<double>(HalfRounded(IntroDoubleTop(m.introHeights, height, 1))),
                   HalfRounded(IntroDoubleTop(m.introHeights, height, 4)) + m.introHeights[3]};
  const double lastInstruction =
      static_cast<double>(kInstructions.size() - 1) * m.instructionHeight + kInstructionsTop;
  const Span instructions{kInstructionsTop, Pixel(lastInstruction) + m.instructionHeight};
  GridGeometry g = m.cell;
  CentreGrid(g, 0, height);
  const Span grid = Stroke(g.gridTop, table::kSide * g.cellSize, m.drawWidth);
  const auto picture = [&](int index) {
    const double top =
        Pixel(TeleporterPlace(index, 0, height, m.pictureWidth, m.pictureHeight).top);
    return Span{top, top + m.pictureHeight};
  };
  const Span side = picture(0);
  const Span bottom = picture(1);
  const double closingLines = static_cast<double>(kClosingLines.size());
  const Span closing{Pixel(height - closingLines * m.closingHeight),
                     Pixel(height - m.closingHeight) + m.closingHeight};
  bool fits = true;
  for (const Span& span : {credit, intro, instructions, grid, side, bottom, closing}) {
    fits = fits && Within(span, height);
  }
  return fits && Apart(credit, intro) && Apart(instructions, grid) && Apart(instructions, side) &&
         Apart(grid, bottom) && Apart(side, bottom) && Apart(grid, closing);
}

// The first size at which `fits` holds. Far beyond any screen's size the
// search gives up: a face so large that nothing fits gets that size, and the
// scale that it asks for is then the least there is.
template <typename Fits>
double Least(Fits fits) {
  constexpr int kFarBeyond = 1 << 16;
  for (int size = 1; size < kFarBeyond; ++size) {
    if (fits(size)) return size;
  }
  return kFarBeyond;
}

}  // namespace

forms::ClientSize LeastSize(forms::Form& form, const PictureArray& picSq) {
  const Measures m = Measure(form, picSq);
  return {Least([&](double width) { return FitsAcross(m, width); }),
          Least([&](double height) { return FitsDown(m, height); })};
}

}  // namespace screens

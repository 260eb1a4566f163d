// Drawing the table screen. Text first, then the separators, then the lattice
// over them, then the pictures above everything.
#include "screens/table_screen.h"

#include <cstdio>

#include "forms/rounding.h"

namespace screens {
namespace {

using forms::HalfRounded;
using forms::Rounded;

void DrawInstructions(forms::Form& form) {
  for (int k = 0; k < static_cast<int>(kInstructions.size()); ++k) {
    const std::string_view line = kInstructions[static_cast<size_t>(k)];
    form.SetCurrentX(HalfRounded(form.ScaleWidth() - form.TextWidth(line)));
    // With a line height of 20, the lines start at 8, 28, 48, 68 and 88; the first line's height
    // sets the step for them all.
    form.SetCurrentY(k == 0 ? kInstructionsTop
                            : k * form.TextHeight(kInstructions[0]) + kInstructionsTop);
    form.Print(line);
  }
}

// Each cell gets its own light colour: every component from 225 to 255, where
// 256 is capped to 255.
forms::Color CellColor(forms::Random& random) {
  // Separate statements fix the order in which red, green and blue take their values; as arguments
  // of one call their order would be unspecified.
  const int red = 256 - table::RandomBelow(random, 32);
  const int green = 256 - table::RandomBelow(random, 32);
  const int blue = 256 - table::RandomBelow(random, 32);
  return forms::RGB(red, green, blue);
}

// The outer loop runs over columns, so colours are taken down each column in turn: cell (0, 1)
// gets values 4 to 6. Another loop order would give the same random sequence to different cells.
void DrawCells(forms::Form& form, const table::SymbolTable& symbolTable, const GridGeometry& g,
               forms::Random& random) {
  for (int i = 0; i < table::kSide; ++i) {
    for (int j = 0; j < table::kSide; ++j) {
      const table::Cell& cell = symbolTable.At(i, j);
      form.SetForeColor(CellColor(random));
      const std::int32_t x = i * g.cellSize + g.gridLeft;
      const std::int32_t y = j * g.cellSize + g.textOffsetY + g.gridTop;
      char digits[4];
      // A leading zero keeps the width at two digits, so 7 prints as "07" and ends short of the
      // separator.
      std::snprintf(digits, sizeof digits, "%02d", static_cast<int>(cell.number % 100));
      form.SetCurrentX(x + 4);
      form.SetCurrentY(y);
      form.Print(digits);
      form.SetCurrentX(x + g.symbolOffsetX);
      form.SetCurrentY(y);
      form.Print(cell.symbol);
    }
  }
}

void DrawLines(forms::Form& form, const GridGeometry& g) {
  const std::int32_t side = table::kSide * g.cellSize;
  form.SetForeColor(kDimGrey);
  // Two pixels past the digits, which start 4 in, and six before the symbol: with 14-pixel
  // characters the digits span 4 to 32, the separator is at 34 and the symbol at 40.
  const std::int32_t separator = Rounded(form.TextWidth("00") + 6);
  for (int i = 0; i < table::kSide; ++i) {
    const std::int32_t x = i * g.cellSize + g.gridLeft + separator;
    form.Line(x, g.gridTop, x, g.gridTop + side);
  }
  form.SetForeColor(kGridGrey);
  // Ten cells need eleven lines each way, hence <=.
  for (int i = 0; i <= table::kSide; ++i) {
    form.Line(g.gridLeft, g.gridTop + i * g.cellSize, g.gridLeft + side,
              g.gridTop + i * g.cellSize);
    form.Line(g.gridLeft + i * g.cellSize, g.gridTop, g.gridLeft + i * g.cellSize,
              g.gridTop + side);
  }
}

// All three share the first's size.
void PlacePictures(forms::Form& form, const PictureArray& picSq) {
  const forms::PictureBox& first = *picSq[0];
  PicturePlace places[kTeleporters];
  for (int i = 0; i < kTeleporters; ++i) {
    places[i] =
        TeleporterPlace(i, form.ScaleWidth(), form.ScaleHeight(), first.Width(), first.Height());
  }
  for (int i = 0; i < kTeleporters; ++i) picSq[static_cast<size_t>(i)]->SetLeft(places[i].left);
  for (int i = 0; i < kTeleporters; ++i) picSq[static_cast<size_t>(i)]->SetTop(places[i].top);
  // Shown only after all three have been moved, so none appears at its former place.
  for (forms::PictureBox* picture : picSq) picture->SetVisible(true);
}

}  // namespace

// For 126-pixel pictures on a 1280 x 800 window the places are (16, 337), (577, 658) and (1138,
// 337).
PicturePlace TeleporterPlace(int index, double windowWidth, double windowHeight,
                             double pictureWidth, double pictureHeight) {
  const double middle = HalfRounded(windowHeight - pictureHeight);
  switch (index) {
    case 0:
      return {kPictureMargin, middle};
    case 1:
      return {static_cast<double>(HalfRounded(windowWidth - pictureWidth)),
              windowHeight - pictureHeight - kPictureMargin};
    default:
      return {windowWidth - pictureWidth - kPictureMargin, middle};
  }
}

// Needs cellSize already set and leaves the other fields alone. A window smaller than the grid
// gives negative positions.
void CentreGrid(GridGeometry& g, double windowWidth, double windowHeight) {
  g.gridLeft = HalfRounded(windowWidth - table::kSide * g.cellSize);
  g.gridTop = HalfRounded(windowHeight - table::kSide * g.cellSize);
}

GridGeometry MeasureGrid(forms::Form& form) {
  GridGeometry g;
  // With 14-pixel characters this is 14 + 28 + 16 = 58, leaving 4 pixels to the right of the
  // symbol.
  g.cellSize = Rounded(form.TextWidth("A") + form.TextWidth("00") + 16);
  CentreGrid(g, form.ScaleWidth(), form.ScaleHeight());
  g.textOffsetY = HalfRounded(g.cellSize - form.TextHeight("A"));
  g.symbolOffsetX = Rounded(form.TextWidth("00") + 12);
  return g;
}

void DrawTable(forms::Form& form, const table::SymbolTable& symbolTable, GridGeometry& gridGeometry,
               const PictureArray& picSq, forms::Random& random) {
  // Must come first, since the line spacing and the grid are both measured in the current font.
  form.SetFontSize(kTableFontSize);
  DrawInstructions(form);
  gridGeometry = MeasureGrid(form);
  DrawCells(form, symbolTable, gridGeometry, random);
  DrawLines(form, gridGeometry);
  PlacePictures(form, picSq);
}

}  // namespace screens

// The table screen's layout, colours and drawing order on the recording back
// end.
#include "screens/table_screen.h"

#include <gtest/gtest.h>

#include "tests/screens/screens_test_support.h"
#include "tests/support/random_doubles.h"

namespace {

using forms::Op;
using testing_support::Described;
using testing_support::OpsOf;
using testing_support::ScriptedRandom;

// A window whose 14-point text is 10 px a character and 20 px high.
class TableScreenTest : public testing_support::ScreenWindow {
 protected:
  TableScreenTest() {
    backend.SetMetrics(14, 10, 20);
    for (int column = 0; column < 10; ++column) {
      for (int row = 0; row < 10; ++row) {
        // Number and letter both follow from the position, so a cell drawn in the wrong place
        // shows up: (0,1) holds 1 and "b", (9,9) holds 99 and "s".
        symbolTable.At(column, row) = {10 * column + row,
                                       std::string(1, 'a' + (column + row) % 26)};
      }
    }
    // The only capital in the table, to see that a symbol is drawn in the case it is stored in.
    symbolTable.At(4, 4).symbol = "Q";
  }

  // Every cell draws component results 5, 5, 5 except those given.
  void Draw(std::vector<float> firstValues = {}) {
    // Three values for each of the 100 cells. The given ones come first and the loop fills the
    // script up to 300.
    ScriptedRandom random(std::move(firstValues));
    while (random.Left() < 300) random.PushDraw(5);
    // Leaves only this drawing in the log, so that tests can index the operations from 0 even
    // after an earlier Draw.
    backend.ClearLog();
    screens::DrawTable(form, symbolTable, geometry, picSq, random);
    // ScriptedRandom already fails the test when asked for a 301st value, so together the two
    // checks demand exactly 300.
    EXPECT_EQ(random.Left(), 0u) << "the table screen took fewer than 300 values";
  }

  table::SymbolTable symbolTable;
  // Filled in by DrawTable; the geometry test reads it after each Draw.
  screens::GridGeometry geometry;
};

TEST_F(TableScreenTest, GeometryRoundsTiesToEvenAndCentresTheGrid) {
  struct Case {
    double width, height, widthA, width00, heightA;
    screens::GridGeometry expected;
  };
  // In these rows the cell is the width of "00" plus that of "A" plus 16, and the symbol offset is
  // the width of "00" plus 12, both rounded with ties to even. Centring uses the rounded cell and
  // drops halves instead: (995 - 460) / 2 = 267.5 gives 267, and (46 - 19) / 2 = 13.5 gives 13,
  // not 14.
  const Case cases[] = {
      {995, 800, 10, 20, 20, {46, 267, 170, 13, 32}},  // 535 spare: the odd pixel on the right
      {1280, 801, 10, 20, 20, {46, 410, 170, 13, 32}},
      {1280, 800, 12.5, 20, 20, {48, 400, 160, 14, 32}},  // 48.5 -> 48
      {1280, 800, 13.5, 20, 20, {50, 390, 150, 15, 32}},  // 49.5 -> 50
      {1280, 800, 10, 20.5, 19, {46, 410, 170, 13, 32}},  // 32.5 -> 32
      {1280, 800, 10, 21.5, 19, {48, 400, 160, 14, 34}},  // 33.5 -> 34; 47.5 -> 48
      {300, 200, 10, 20, 20, {46, -80, -130, 13, 32}},    // smaller than the grid
  };
  for (const Case& c : cases) {
    backend.SetClientSize(c.width, c.height);
    backend.SetTextWidth(14, "A", c.widthA);
    backend.SetTextWidth(14, "00", c.width00);
    // Changes the height only. The widths just set for "A" and "00" have to outlast this call, or
    // the 12.5 and 13.5 rows would not get their larger cells.
    backend.SetMetrics(14, 10, c.heightA);
    Draw();
    const auto& g = geometry;
    const auto& e = c.expected;
    EXPECT_EQ(g.cellSize, e.cellSize) << c.width << "x" << c.height << " A " << c.widthA;
    EXPECT_EQ(g.gridLeft, e.gridLeft) << c.width << "x" << c.height << " A " << c.widthA;
    EXPECT_EQ(g.gridTop, e.gridTop) << c.width << "x" << c.height << " A " << c.widthA;
    EXPECT_EQ(g.textOffsetY, e.textOffsetY) << c.width << "x" << c.height << " A " << c.widthA;
    EXPECT_EQ(g.symbolOffsetX, e.symbolOffsetX)
        << c.width << "x" << c.height << " 00 " << c.width00;
  }
}

TEST_F(TableScreenTest, InstructionsAreCentredInTheInheritedColourFromTheTop) {
  form.SetForeColor(forms::RGB(1, 2, 3));
  backend.SetClientSize(915, 800);  // the second line, 99 characters, is wider
  Draw();
  const std::vector<Op> texts = OpsOf(backend, Op::Kind::kText);
  // Five instruction lines, then a number and a letter for each of the 100 cells.
  ASSERT_EQ(texts.size(), 205u);
  // At 915 px every one of these lines falls on a half pixel, which is dropped toward zero: the
  // second is (915 - 990) / 2 = -37.5, drawn at -37.
  const int xs[] = {272, -37, 117, 257, 252};
  for (int k = 0; k < 5; ++k) {
    const Op& line = texts[static_cast<size_t>(k)];
    EXPECT_EQ(line.text, screens::kInstructions[static_cast<size_t>(k)]);
    EXPECT_EQ(line.x, xs[k]) << k;
    EXPECT_EQ(line.y, 8 + 20 * k) << k;
    EXPECT_EQ(line.color, forms::RGB(1, 2, 3)) << k;
    EXPECT_EQ(line.points, 14) << k;
  }
  EXPECT_EQ(forms::CodePoints(screens::kInstructions[1]), 99);
}

// A colour component is 256 less its draw, held to 255, in the order red, green, blue. Draws 0, 1,
// 31 therefore give 255, 255, 225, and the filler 5 gives 251. Inside this test the script helper
// Draw hides the fixture's method of the same name, hence the qualified call.
TEST_F(TableScreenTest, CellsShowTwoDigitsAndTheLetterInOneLightColour) {
  using testing_support::Draw;
  // Cell (0,0) draws 0, 1, 31; cell (0,1) draws 31, 0, 16.
  TableScreenTest::Draw({Draw(0), Draw(1), Draw(31), Draw(31), Draw(0), Draw(16)});
  const std::vector<Op> texts = OpsOf(backend, Op::Kind::kText);
  ASSERT_EQ(texts.size(), 205u);
  // Cells are drawn column by column, two texts each, after the five instructions: cell (4,4) has
  // its number at index 93 and its letter at 94.
  auto cell = [&](int column, int row) {
    const size_t at = 5 + 2 * static_cast<size_t>(10 * column + row);
    return std::vector<std::string>{forms::Describe(texts[at]), forms::Describe(texts[at + 1])};
  };
  // gridLeft 410, gridTop 170, cellSize 46, textOffsetY 13, symbolOffsetX 32.
  EXPECT_EQ(cell(0, 0), (std::vector<std::string>{"text (414,183) 14pt \"00\" rgb(255,255,225)",
                                                  "text (442,183) 14pt \"a\" rgb(255,255,225)"}));
  EXPECT_EQ(cell(0, 1), (std::vector<std::string>{"text (414,229) 14pt \"01\" rgb(225,255,240)",
                                                  "text (442,229) 14pt \"b\" rgb(225,255,240)"}));
  EXPECT_EQ(cell(0, 9)[0], "text (414,597) 14pt \"09\" rgb(251,251,251)");
  EXPECT_EQ(cell(4, 4)[1], "text (626,367) 14pt \"Q\" rgb(251,251,251)");
  // The far corner checks the cell step in both directions: 410 + 9 x 46 + 4 = 828 and 170 + 9 x
  // 46 + 13 = 597.
  EXPECT_EQ(cell(9, 9)[0], "text (828,597) 14pt \"99\" rgb(251,251,251)");
}

TEST_F(TableScreenTest, SeparatorsThenLatticeOverTheTextThenThePictures) {
  Draw();
  const std::vector<Op>& ops = backend.Ops();
  // Texts first, then 10 separators, 22 lattice lines, then the pictures.
  ASSERT_EQ(ops.size(), 205u + 10 + 22 + 9);
  for (size_t i = 0; i < 205; ++i) ASSERT_EQ(ops[i].kind, Op::Kind::kText) << i;
  std::vector<std::string> lines;
  for (size_t i = 205; i < 237; ++i) lines.push_back(forms::Describe(ops[i]));
  // A separator 26 px into each column, the grid's full height.
  EXPECT_EQ(lines[0], "rect (435,169) 2x462 rgb(32,32,32)");
  EXPECT_EQ(lines[9], "rect (849,169) 2x462 rgb(32,32,32)");
  // Horizontal then vertical, for each of the 11 positions.
  EXPECT_EQ(lines[10], "rect (409,169) 462x2 rgb(64,64,64)");
  EXPECT_EQ(lines[11], "rect (409,169) 2x462 rgb(64,64,64)");
  EXPECT_EQ(lines[12], "rect (409,215) 462x2 rgb(64,64,64)");
  EXPECT_EQ(lines[13], "rect (455,169) 2x462 rgb(64,64,64)");
  // The last position, 10 cells from the start, closes the grid: 170 + 460 - 1 = 629.
  EXPECT_EQ(lines[30], "rect (409,629) 462x2 rgb(64,64,64)");
  EXPECT_EQ(lines[31], "rect (869,169) 2x462 rgb(64,64,64)");
  EXPECT_EQ(form.ForeColor(), forms::RGB(64, 64, 64));
  EXPECT_EQ(form.FontSize(), 14);
}

// The pictures are 126 px square and stand 16 px from the left, bottom and right edges, centred
// along each: (1280 - 126) / 2 = 577 and 800 - 16 - 126 = 658.
TEST_F(TableScreenTest, PicturesStandAtTheEdgesAndAreShownInOrder) {
  Draw();
  const std::vector<Op> places = OpsOf(backend, Op::Kind::kPlacePicture);
  // Guards the end() - 3 below, which needs at least three placements.
  ASSERT_GE(places.size(), 3u);
  const std::vector<std::string> described = Described(places);
  // Only the closing placements are compared, where each picture is in its final position and
  // visible.
  const std::vector<std::string> last(described.end() - 3, described.end());
  EXPECT_EQ(last,
            (std::vector<std::string>{"picture 0 (16,337) visible", "picture 1 (577,658) visible",
                                      "picture 2 (1138,337) visible"}));
  // Drawing a second table moves them to the same places again.
  backend.SetClientSize(1000, 700);
  Draw();
  // Read from the picture boxes rather than the log, since this is about where they end up: (1000
  // - 126) / 2 = 437.
  EXPECT_EQ(picSq[1]->Left(), 437);
  EXPECT_EQ(picSq[1]->Top(), 558);
  EXPECT_EQ(picSq[2]->Left(), 858);
  EXPECT_EQ(picSq[2]->Top(), 287);
}

}  // namespace

// The table screen: five instructions, the 10 x 10 table in light random
// colours with its separators and lattice, and the three teleporters.
#pragma once

#include <array>
#include <string_view>

#include "forms/form.h"
#include "forms/random.h"
#include "screens/colours.h"
#include "screens/teleporters.h"
#include "screens/trick_state.h"
#include "table/symbol_table.h"

namespace screens {

inline constexpr std::array<std::string_view, 5> kInstructions = {
    "1. Задумайте любое двухзначное число.",
    "2. Вычтите из него составляющие его цифры (например, из числа 54 надо вычесть 5 и 4, "
    "получится 45).",
    "3. Найдите это число в таблице и символ, которому оно соответствует.",
    "4. Вообразите мысленно себе этот символ.",
    "5. Щелкните по трем телепортаторам мысли.",
};
inline constexpr double kTableFontSize = 14;
inline constexpr double kInstructionsTop = 8;
inline constexpr int kPictureMargin = 16;

// Where teleporter `index` stands on a window of the given size: the first at
// the left edge and the third at the right, both centred vertically; the
// second centred at the bottom; each kPictureMargin from its edge.
struct PicturePlace {
  double left = 0;
  double top = 0;
};
PicturePlace TeleporterPlace(int index, double windowWidth, double windowHeight,
                             double pictureWidth, double pictureHeight);

// Computes the table's place for the current font and window size.
GridGeometry MeasureGrid(forms::Form& form);
// Sets gridLeft and gridTop: a grid of g.cellSize in the middle of a window of
// the given size.
void CentreGrid(GridGeometry& g, double windowWidth, double windowHeight);

// Draws the whole table screen on the just-cleared window, writes the grid's
// geometry and shows the pictures. The instructions take the ForeColor that the
// previous screen left. Takes exactly 300 values from `random`, for the cells'
// colours.
void DrawTable(forms::Form& form, const table::SymbolTable& symbolTable, GridGeometry& gridGeometry,
               const PictureArray& picSq, forms::Random& random);

}  // namespace screens

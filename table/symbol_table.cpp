// Building the table: the magic letter, the fill and the light shuffle.
#include "table/symbol_table.h"

#include <cmath>
#include <utility>

namespace table {
namespace {

// Fills the table and mixes it, drawing on one random sequence throughout. BuildTable picks the
// magic letter, writes the numbers in order with their letters, then swaps cells with neighbours
// found by NeighbourOf. The order of the draws decides the result, so moving one changes every
// table made from a given sequence.
constexpr int kShuffleSteps = 40;

char Letter(std::int32_t k) {
  return static_cast<char>('a' + k);
}

}  // namespace

std::int32_t RandomBelow(forms::Random& random, std::int32_t n) {
  const double k = std::floor(static_cast<double>(random.Rnd()) * 314159.0);
  return static_cast<std::int32_t>(k) % n;
}

Place NeighbourOf(int column, int row, int direction) {
  // Each break leaves the switch and not the loop, so the next direction is tried. Every cell has
  // at least two neighbours, so the loop ends: (0, 0) with direction 0 fails on the left and
  // yields (1, 0).
  for (;; direction = (direction + 1) % 4) {
    switch (direction) {
      case 0:
        if (column > 0) return {column - 1, row};
        break;
      case 1:
        if (column < kSide - 1) return {column + 1, row};
        break;
      case 2:
        if (row > 0) return {column, row - 1};
        break;
      default:
        if (row < kSide - 1) return {column, row + 1};
        break;
    }
  }
}

void BuildTable(SymbolTable& symbolTable, std::string& magicSymbol, forms::Random& random) {
  const char magic = Letter(RandomBelow(random, 26));
  magicSymbol.assign(1, magic);

  for (int column = 0; column < kSide; ++column) {
    for (int row = 0; row < kSide; ++row) {
      Cell& cell = symbolTable.At(column, row);
      cell.number = kSide * column + row;
      // A two-digit number less its digits is 9 times its tens digit, as in 54 - 5 - 4 = 45, so
      // the viewer always lands on one of these cells.
      if (cell.number % 9 == 0) {
        cell.symbol = magicSymbol;
        continue;
      }
      char letter;
      do {
        letter = Letter(RandomBelow(random, 26));
      } while (letter == magic);
      // The case is chosen after the comparison with the lower-case magic letter, so its capital
      // cannot appear either.
      if (RandomBelow(random, 2) == 1) letter = static_cast<char>(letter - 'a' + 'A');
      cell.symbol.assign(1, letter);
    }
  }

  for (int step = 0; step < kShuffleSteps; ++step) {
    const int column = RandomBelow(random, kSide);
    const int row = RandomBelow(random, kSide);
    const int direction = RandomBelow(random, 4);
    const Place other = NeighbourOf(column, row, direction);
    // Whole cells are swapped, so a number keeps its letter.
    std::swap(symbolTable.At(column, row), symbolTable.At(other.column, other.row));
  }
}

}  // namespace table

// The table the trick rests on: the numbers 00 to 99, each with a letter, where
// every multiple of 9 carries the magic letter and no other number does.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "forms/random.h"

namespace table {

inline constexpr int kSide = 10;

struct Cell {
  std::int32_t number = 0;
  std::string symbol;  // one Latin letter, a-z or A-Z
};

// Addressed (column, row); column 0 is drawn at the left, row 0 at the top.
struct SymbolTable {
  std::array<std::array<Cell, kSide>, kSide> cells;

  Cell& At(int column, int row) {
    return cells[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)];
  }
  const Cell& At(int column, int row) const {
    return cells[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)];
  }
};

// RandomBelow first spreads a generator value over this many slots, 0 to
// 314158, then folds the slot into 0 .. n-1.
inline constexpr double kRandomSlots = 314159.0;

// One generator value, spread over 0 .. n-1. Inline, so that a constant n
// divides by multiplying; the product is never negative, so truncating it is
// flooring it.
inline std::int32_t RandomBelow(forms::Random& random, std::int32_t n) {
  const double k = static_cast<double>(random.Rnd()) * kRandomSlots;
  return static_cast<std::int32_t>(k) % n;
}

struct Place {
  int column;
  int row;
  friend bool operator==(Place, Place) = default;
};

// The neighbour a shuffle step exchanges (column, row) with: the first one
// inside the table, trying left, right, above, below in turn from `direction`.
Place NeighbourOf(int column, int row, int direction);

// Draws a new magic symbol, refills every cell and shuffles the table by 40
// exchanges of neighbours, taking every value from `random` in a fixed order.
void BuildTable(SymbolTable& symbolTable, std::string& magicSymbol, forms::Random& random);

}  // namespace table

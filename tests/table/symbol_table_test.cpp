// Building the symbol table: the order of the draws, the fill, the shuffle and
// the invariants the trick rests on.
#include "table/symbol_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "tests/support/random_doubles.h"

namespace {

using table::Place;
using table::SymbolTable;
using testing_support::Draw;
using testing_support::ScriptedRandom;

TEST(RandomBelow, TakesOneValueAndSpreadsItOver314159Slots) {
  struct Case {
    float r;
    int n;
    int expected;
  };
  const Case cases[] = {
      {0.0f, 26, 0},
      {0.5f, 26, 157079 % 26},  // 157079.5 in double, floored
      {0.99999994f, 26, 314158 % 26},
      {0.99999994f, 2, 0},
      {Draw(25), 26, 25},
      {Draw(31), 32, 31},
  };
  for (const Case& c : cases) {
    ScriptedRandom random({c.r});
    EXPECT_EQ(table::RandomBelow(random, c.n), c.expected) << c.r << " below " << c.n;
    EXPECT_EQ(random.Taken(), 1u);
  }
}

TEST(NeighbourOf, TakesTheFirstNeighbourInsideTheTable) {
  struct Case {
    int column, row, direction;
    Place expected;
  };
  const Case cases[] = {
      {5, 5, 0, {4, 5}}, {5, 5, 1, {6, 5}}, {5, 5, 2, {5, 4}},
      {5, 5, 3, {5, 6}}, {0, 4, 0, {1, 4}},  // left edge: moves on to the right
      {9, 0, 1, {9, 1}},                     // right and above lie outside: below
      {3, 0, 2, {3, 1}},                     // top edge: below
      {4, 9, 3, {3, 9}},                     // bottom edge: wraps round to the left
      {0, 9, 3, {1, 9}},                     // bottom-left corner: left is outside too, so right
      {9, 9, 1, {9, 8}},                     // bottom-right corner: above
      {9, 9, 3, {8, 9}},                     // bottom-right corner: left
      {0, 0, 0, {1, 0}}, {0, 0, 2, {0, 1}},
  };
  for (const Case& c : cases) {
    const Place got = table::NeighbourOf(c.column, c.row, c.direction);
    EXPECT_EQ(got, c.expected) << "(" << c.column << "," << c.row << ") direction " << c.direction
                               << " gave (" << got.column << "," << got.row << ")";
  }
}

// A script for one build: the magic letter, then for every number that is not
// a multiple of 9 the given letter draws and a case draw, then the shuffle.
struct Script {
  int magic = 0;
  std::vector<std::vector<int>> letters;  // per non-multiple number, in order
  std::vector<int> cases;                 // per non-multiple number
  std::vector<std::array<int, 3>> steps;  // column, row, direction

  std::vector<float> Values() const {
    std::vector<float> values{Draw(magic)};
    for (size_t i = 0; i < letters.size(); ++i) {
      for (int letter : letters[i]) values.push_back(Draw(letter));
      values.push_back(Draw(cases[i]));
    }
    for (const auto& step : steps) {
      for (int v : step) values.push_back(Draw(v));
    }
    return values;
  }
};

// Letters that never hit the magic one, lower case, and 20 pairs of shuffle
// steps that undo each other, so the cells stay where the fill put them.
Script PlainScript(int magic) {
  Script script;
  script.magic = magic;
  for (int number = 1, k = 0; number < 100; ++number) {
    if (number % 9 == 0) continue;
    script.letters.push_back({(magic + 1 + k++ % 25) % 26});
    script.cases.push_back(0);
  }
  for (int pair = 0; pair < 20; ++pair) {
    const std::array<int, 3> step{pair % 10, (pair * 3) % 10, pair % 4};
    script.steps.push_back(step);
    script.steps.push_back(step);
  }
  return script;
}

SymbolTable Build(const Script& script, std::string& magic) {
  ScriptedRandom random(script.Values());
  SymbolTable symbolTable;
  table::BuildTable(symbolTable, magic, random);
  EXPECT_EQ(random.Left(), 0u) << "the build took fewer values than scripted";
  return symbolTable;
}

TEST(BuildTable, FillsColumnByColumnAndUndoneStepsLeaveCellsInPlace) {
  std::string magic;
  const SymbolTable symbolTable = Build(PlainScript(7), magic);
  EXPECT_EQ(magic, "h");
  for (int column = 0; column < 10; ++column) {
    for (int row = 0; row < 10; ++row) {
      const table::Cell& cell = symbolTable.At(column, row);
      EXPECT_EQ(cell.number, 10 * column + row);
      if (cell.number % 9 == 0) {
        EXPECT_EQ(cell.symbol, "h") << cell.number;
      }
    }
  }
  // The second value drawn belongs to number 01: 00 takes none.
  EXPECT_EQ(symbolTable.At(0, 1).symbol, std::string(1, 'a' + (7 + 1) % 26));
}

TEST(BuildTable, TheMagicLetterCanBeTheFirstOrTheLast) {
  for (const int k : {0, 25}) {
    std::string magic;
    const SymbolTable symbolTable = Build(PlainScript(k), magic);
    EXPECT_EQ(magic, std::string(1, static_cast<char>('a' + k)));
    EXPECT_EQ(symbolTable.At(0, 0).symbol, magic);
    EXPECT_EQ(symbolTable.At(9, 9).symbol, magic);
  }
}

TEST(BuildTable, ADrawOfTheMagicLetterIsDiscardedAndLaterDrawsMoveOn) {
  // Magic "c"; number 01 draws 2 and 2 (both "c", discarded), then 3 ("d"),
  // and the case draw makes it "D".
  Script discarding = PlainScript(2);
  discarding.letters[0] = {2, 2, 3};
  discarding.cases[0] = 1;
  Script direct = PlainScript(2);
  direct.letters[0] = {3};
  direct.cases[0] = 1;

  std::string magicA, magicB;
  const SymbolTable a = Build(discarding, magicA);
  const SymbolTable b = Build(direct, magicB);
  EXPECT_EQ(a.At(0, 1).symbol, "D");
  // Apart from the two discarded values the builds took the same decisions.
  for (int column = 0; column < 10; ++column) {
    for (int row = 0; row < 10; ++row) {
      EXPECT_EQ(a.At(column, row).number, b.At(column, row).number);
      EXPECT_EQ(a.At(column, row).symbol, b.At(column, row).symbol);
    }
  }
}

TEST(BuildTable, AShuffleStepExchangesWholeCellsWithTheDrawnNeighbour) {
  Script script = PlainScript(4);
  script.cases[0] = 1;  // number 01 in upper case, to see it travel
  script.steps.resize(38);
  script.steps.push_back({0, 1, 0});  // (0,1) at the left edge: right neighbour (1,1)
  script.steps.push_back({9, 0, 1});  // (9,0): below, (9,1)
  std::string magic;
  const SymbolTable symbolTable = Build(script, magic);
  EXPECT_EQ(symbolTable.At(1, 1).number, 1);
  EXPECT_EQ(symbolTable.At(1, 1).symbol, "F");  // letter(4 + 1), capital
  EXPECT_EQ(symbolTable.At(0, 1).number, 11);
  EXPECT_EQ(symbolTable.At(9, 1).number, 90);
  EXPECT_EQ(symbolTable.At(9, 1).symbol, magic);
  EXPECT_EQ(symbolTable.At(9, 0).number, 91);
}

TEST(BuildTable, EveryTableKeepsTheInvariants) {
  testing_support::CountingRandom random(20261222);
  SymbolTable symbolTable;
  std::string magic;
  std::array<int, 26> magicSeen{};
  for (int build = 0; build < 100'000; ++build) {
    const std::size_t before = random.Taken();
    table::BuildTable(symbolTable, magic, random);
    ASSERT_GE(random.Taken() - before, 297u);
    ASSERT_EQ(magic.size(), 1u);
    ASSERT_TRUE(magic[0] >= 'a' && magic[0] <= 'z');
    ++magicSeen[static_cast<size_t>(magic[0] - 'a')];
    std::array<bool, 100> seen{};
    int magicCells = 0;
    for (int column = 0; column < 10; ++column) {
      for (int row = 0; row < 10; ++row) {
        const table::Cell& cell = symbolTable.At(column, row);
        ASSERT_TRUE(cell.number >= 0 && cell.number < 100);
        ASSERT_FALSE(seen[static_cast<size_t>(cell.number)]) << "number twice: " << cell.number;
        seen[static_cast<size_t>(cell.number)] = true;
        ASSERT_EQ(cell.symbol.size(), 1u);
        ASSERT_TRUE(std::isalpha(static_cast<unsigned char>(cell.symbol[0])));
        const bool isMagic = std::tolower(static_cast<unsigned char>(cell.symbol[0])) == magic[0];
        if (cell.number % 9 == 0) {
          ASSERT_EQ(cell.symbol, magic) << cell.number;
        } else {
          ASSERT_FALSE(isMagic) << cell.number << " carries " << cell.symbol;
        }
        magicCells += isMagic;
      }
    }
    ASSERT_EQ(magicCells, 12);
  }
  for (int count : magicSeen) EXPECT_GT(count, 3000);
}

}  // namespace

// Everything the trick remembers for the whole run, owned by the window.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "screens/teleporters.h"
#include "table/symbol_table.h"

namespace screens {

enum class ScreenState : std::int32_t { kIntro = 0, kTable = 1, kReveal = 2 };

// Where the table lies on the window, in pixels; recomputed for every table.
struct GridGeometry {
  std::int32_t cellSize = 0;
  std::int32_t gridLeft = 0;
  std::int32_t gridTop = 0;
  std::int32_t textOffsetY = 0;
  std::int32_t symbolOffsetX = 0;
};

struct TrickState {
  ScreenState screenState = ScreenState::kIntro;
  table::SymbolTable symbolTable;
  std::string magicSymbol;
  std::array<bool, kTeleporters> clicked{};
  GridGeometry gridGeometry;
};

}  // namespace screens

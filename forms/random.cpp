// Seeding the program's generator from the clocks.
#include "forms/random.h"

#include <chrono>

namespace forms {

// The wall clock tells runs on different days apart; the steady clock tells
// apart runs in the same tick of a coarse wall clock. A browser's steady clock
// starts with the page, so either alone repeats tables across loads.
void ClockRandom::Randomize() {
  const auto wall = std::chrono::system_clock::now().time_since_epoch().count();
  const auto steady = std::chrono::steady_clock::now().time_since_epoch().count();
  engine_.seed(static_cast<std::uint64_t>(wall) * 0x9E3779B97F4A7C15u ^
               static_cast<std::uint64_t>(steady));
}

}  // namespace forms

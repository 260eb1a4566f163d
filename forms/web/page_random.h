// The random generator of a page: forms::ClockRandom, seeded from the wall
// clock as well as the steady one. In a browser the steady clock starts with
// the page and ticks in 100 microseconds, so it alone gives the same few
// hundred seeds on every load, and reloading the page often repeats a table.
#pragma once

#include <chrono>
#include <cstdint>

#include "forms/random.h"

namespace forms::web {

class PageRandom final : public Random {
 public:
  void Randomize() override {
    const auto wall = std::chrono::system_clock::now().time_since_epoch().count();
    const auto steady = std::chrono::steady_clock::now().time_since_epoch().count();
    engine_ = ClockRandom(static_cast<std::uint64_t>(wall) * 0x9E3779B97F4A7C15u ^
                          static_cast<std::uint64_t>(steady));
  }
  float Rnd() override { return engine_.Rnd(); }

 private:
  ClockRandom engine_;
};

}  // namespace forms::web

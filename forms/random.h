// The random generator of the forms runtime: single-precision values in
// [0, 1), seeded once from the clock. Passed explicitly to whoever draws, so
// tests can hand a scripted one.
#pragma once

#include <cstdint>
#include <random>

namespace forms {

class Random {
 public:
  virtual ~Random() = default;
  // Seeds from the system clock.
  virtual void Randomize() = 0;
  // The next value r, 0 <= r < 1.
  virtual float Rnd() = 0;
};

class ClockRandom final : public Random {
 public:
  ClockRandom() = default;
  explicit ClockRandom(std::uint64_t seed) : engine_(seed) {}
  void Randomize() override;
  float Rnd() override {
    // 24 random bits fill a float's mantissa exactly, so 1.0 never comes up.
    return static_cast<float>(engine_() >> 40) * (1.0f / 16777216.0f);
  }

 private:
  std::mt19937_64 engine_;
};

}  // namespace forms

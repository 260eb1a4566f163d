// The program's own generator with its draws and seedings counted, for tests
// that let frmMain or BuildTable take values freely. Seeding restarts it from
// its fixed seed instead of the clock, so every run takes the same values.
#pragma once

#include <cstddef>
#include <cstdint>

#include "forms/random.h"

namespace testing_support {

class CountingRandom final : public forms::Random {
 public:
  explicit CountingRandom(std::uint64_t seed) : seed_(seed), inner_(seed) {}
  void Randomize() override {
    ++randomized_;
    inner_ = forms::ClockRandom(seed_);
  }
  float Rnd() override {
    ++taken_;
    return inner_.Rnd();
  }
  std::size_t Taken() const { return taken_; }
  int Randomized() const { return randomized_; }

 private:
  std::uint64_t seed_;
  forms::ClockRandom inner_;
  std::size_t taken_ = 0;
  int randomized_ = 0;
};

}  // namespace testing_support

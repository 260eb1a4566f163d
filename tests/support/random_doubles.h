// Generators for tests: one that hands out a given list of values and fails
// the test when asked for more, and one that counts what a real one hands out
// (counting_random.h).
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "forms/random.h"
#include "table/symbol_table.h"
#include "tests/support/counting_random.h"

namespace testing_support {

// The value whose RandomBelow(n) is k, for any n that divides into k's slot.
inline float Draw(std::int32_t k) {
  return static_cast<float>((k + 0.5) / table::kRandomSlots);
}

class ScriptedRandom final : public forms::Random {
 public:
  explicit ScriptedRandom(std::vector<float> values = {}) : values_(std::move(values)) {}
  void Push(float value) { values_.push_back(value); }
  void PushDraw(std::int32_t k) { values_.push_back(Draw(k)); }
  void Randomize() override { ++randomized_; }
  float Rnd() override {
    if (next_ >= values_.size()) {
      ADD_FAILURE() << "asked for value " << next_ + 1 << " of a script of " << values_.size();
      return 0;
    }
    return values_[next_++];
  }
  std::size_t Taken() const { return next_; }
  std::size_t Left() const { return values_.size() - next_; }
  int Randomized() const { return randomized_; }

 private:
  std::vector<float> values_;
  std::size_t next_ = 0;
  int randomized_ = 0;
};

}  // namespace testing_support

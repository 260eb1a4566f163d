// Waiting for what sends no event the tests could await (a screen painted, a
// window mapped, a desktop's panel up): asking again every few milliseconds
// until it holds or a deadline passes. The one way the tests, their tools
// and the benchmarks wait.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

namespace e2e {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// How often a wait asks again, unless it says otherwise.
inline constexpr milliseconds kPollInterval(2);

class Deadline {
 public:
  explicit Deadline(milliseconds timeout) : at_(Clock::now() + timeout) {}
  bool Passed() const { return Clock::now() >= at_; }
  // What is left in whole milliseconds, 0 once it has passed (for poll()).
  int LeftMs() const {
    const auto left = std::chrono::duration_cast<milliseconds>(at_ - Clock::now()).count();
    return static_cast<int>(std::max<decltype(left)>(left, 0));
  }

 private:
  Clock::time_point at_;
};

// Asks `done` every `interval` until it holds: true then, false once
// `timeout` has passed first. `done` may throw to give up at once (a program
// that ended).
inline bool PollUntil(const std::function<bool()>& done, milliseconds timeout,
                      milliseconds interval = kPollInterval) {
  const Deadline deadline(timeout);
  for (;;) {
    if (done()) return true;
    if (deadline.Passed()) return false;
    std::this_thread::sleep_for(interval);
  }
}

}  // namespace e2e

// Preloaded into Mindpeek for screenshots that can be compared: the clocks
// that seed the table's generator always read the same moment. Only the C++
// clocks are replaced; SDL's own timing goes through the C library untouched.
#include <chrono>

namespace std::chrono {
inline namespace _V2 {

system_clock::time_point system_clock::now() noexcept {
  return time_point(duration(1'700'000'000'000'000'000LL));
}

steady_clock::time_point steady_clock::now() noexcept {
  return time_point(duration(123'456'789LL));
}

}  // namespace _V2
}  // namespace std::chrono

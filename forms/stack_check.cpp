// The stack limit read at start, against what start-up needs.
#include "forms/stack_check.h"

#include <sys/resource.h>

#include <string>

#include "forms/fatal.h"

namespace forms {

// A limit that cannot be read or has no bound counts as large enough, so start-up goes on;
// otherwise the soft limit, the one in force, is compared.
std::optional<std::size_t> StackTooSmall() {
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  // Rounds down: 524287 bytes give 511 KiB and are refused, 524288 give 512 and pass.
  const std::size_t kib = static_cast<std::size_t>(limit.rlim_cur / 1024);
  if (kib >= kStackNeededKib) return std::nullopt;
  return kib;
}

void CheckStack() {
  if (const std::optional<std::size_t> kib = StackTooSmall()) {
    const std::string needed = std::to_string(kStackNeededKib);
    Die("cannot start",
        "its stack may grow to %s KiB only, and it needs %s KiB; raise the limit (ulimit -s %s)",
        std::to_string(*kib), needed, needed);
  }
}

}  // namespace forms

// How the program ends on a platform failure where its one line on stderr is
// all a person needs: a terminal, a desktop's log, the browser's console.
#include "forms/fatal.h"

#include <cstdio>
#include <cstdlib>

namespace forms {

void Die(const char* what, const char* why) {
  std::fprintf(stderr, "mindpeek: %s: %s\n", what, why);
  std::fflush(stderr);
  std::_Exit(1);
}

}  // namespace forms

// The program's one line on a platform failure, as every platform's Die
// writes it.
#pragma once

#include <cstddef>
#include <initializer_list>

#include "forms/fatal.h"

namespace forms {

// The longest line the program ends with, in bytes: a longer one is cut.
inline constexpr std::size_t kLongestLine = 2048;

// "mindpeek: <what>: <why>" in the person's language, `why` filled in, into
// `buffer` (cut to `size`, with its terminating zero): its length.
std::size_t WriteFatalLine(char* buffer, std::size_t size, const char* what, const char* why,
                           std::initializer_list<Argument> arguments);

}  // namespace forms

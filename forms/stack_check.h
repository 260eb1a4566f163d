// The stack that start-up needs, checked before the libraries run: fontconfig
// parses its configuration recursively, and a stack limit too small for it
// would end the program with a crash and no word.
#pragma once

#include <cstddef>
#include <optional>

namespace forms {

// The stack limit that start-up needs, in KiB: what it was measured to use
// (fontconfig reading Debian's configuration, SDL opening an X display at 8K
// and a scale of 2), twice over.
inline constexpr std::size_t kStackNeededKib = 512;

// The stack limit in KiB where it is below what start-up needs.
std::optional<std::size_t> StackTooSmall();

// Ends the program with one line where the stack limit is too small.
void CheckStack();

}  // namespace forms

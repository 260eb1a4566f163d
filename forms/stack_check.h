// The stack that start-up needs, checked before the libraries run: fontconfig
// parses its configuration recursively, and a stack limit too small for it
// would end the program with a crash and no word.
#pragma once

#include <cstddef>
#include <optional>

namespace forms {

// The stack limit that start-up needs, in KiB. Start-up was measured to
// play from 96 KiB and to crash at 88 (fontconfig reading Debian's
// configuration; the same at 1280 x 800 and at 8K with a scale of 2); a
// configuration of more nested includes, or a later library, needs more, so
// the program asks for five times that. A thread gets the same limit as its
// stack, so this holds for any thread that start-up makes.
inline constexpr std::size_t kStackNeededKib = 512;

// The stack limit in KiB where it is below what start-up needs.
std::optional<std::size_t> StackTooSmall();

// Ends the program with one line where the stack limit is too small.
void CheckStack();

}  // namespace forms

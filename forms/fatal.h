// How the program ends on a platform failure: one line, status 1, in the
// person's language; that language's wording of the program's other own
// texts (its --help and options); and where those texts are shown.
#pragma once

#include <string_view>

namespace forms {

// Prints "mindpeek: <what>: <why>" on stderr and exits with status 1. `what`
// and `why` are English; each is shown in the person's language where the
// catalogue has it, as it is otherwise (a reason composed at run time, a
// library's own). On Windows the same line is shown in a message box too, and
// the program ends when the person closes it.
[[noreturn]] void Die(const char* what, const char* why);

// `english` in the person's language: the catalogue's wording where it has
// one (Russian where the person's language is Russian), else `english` itself.
const char* Translated(const char* english);

enum class Stream { kOutput, kError };

// Shows `text` where the person who started the program sees it: its
// standard output or error. A Windows program of the desktop may have
// neither; it then writes to the console it was started from, or else shows
// a message box. False if the text could not be written whole.
bool Show(std::string_view text, Stream stream);

}  // namespace forms

// How the program ends on a platform failure: one line, status 1, in the
// person's language; and that language's wording of the program's other own
// texts (its --help and options).
#pragma once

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

}  // namespace forms

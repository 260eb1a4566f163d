// How the program ends on a platform failure: one line, status 1.
#pragma once

namespace forms {

// Prints "mindpeek: <what>: <why>" on stderr and exits with status 1. On
// Windows the same line is shown in a message box too, and the program ends
// when the person closes it.
[[noreturn]] void Die(const char* what, const char* why);

}  // namespace forms

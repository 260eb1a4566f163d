// How the program ends on a platform failure: one line, status 1.
#pragma once

namespace forms {

// Prints "mindpeek: <what>: <why>" on stderr and exits with status 1.
[[noreturn]] void Die(const char* what, const char* why);

}  // namespace forms

// How the tests' tools give up: an exception that says what went wrong, which
// GoogleTest reports as the test's failure and a tool prints as its line.
#pragma once

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace e2e {

[[noreturn]] inline void Fail(const std::string& what) {
  throw std::runtime_error(what);
}

// With the system's words for errno.
[[noreturn]] inline void FailErrno(const std::string& what) {
  Fail(what + ": " + std::strerror(errno));
}

}  // namespace e2e

// How tests print what they compare: an area as its corner and size, and a
// row of a table of cases by its name (GoogleTest finds PrintTo beside the
// type it prints).
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

#include "forms/area.h"

namespace forms {

inline void PrintTo(const Area& a, std::ostream* out) {
  *out << "(" << a.x << ", " << a.y << ") " << a.w << " x " << a.h;
}

}  // namespace forms

namespace testing_support {

// A row of a table of cases, named by its `name`.
template <typename Case>
concept NamedCase = requires(const Case& c) {
  std::string_view(c.name);
};

// Rows print by their name in GoogleTest's messages: a test file says
// `using testing_support::PrintTo;` in the namespace of its cases.
template <NamedCase Case>
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

// Each row's test is called by its name, for INSTANTIATE_TEST_SUITE_P.
struct CaseName {
  template <NamedCase Case>
  std::string operator()(const testing::TestParamInfo<Case>& info) const {
    return std::string(info.param.name);
  }
};

}  // namespace testing_support

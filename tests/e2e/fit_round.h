// The trick on a desktop whose own scale would leave too few logical pixels
// for its layout (laptops at 125, 150 and 200 %, absurd DPIs): the program
// lowers the scale until the whole layout fits, never below 1, and a round
// plays whole at it. X11 desktops and their rows are in the end-to-end suite
// (which the Windows build runs too, under wine, where the DPI is the
// registry's LogPixels), Wayland compositors and theirs in the desktops'
// suite; each instantiates Fit with its own rows.
#pragma once

// Before the X headers, whose None macro GoogleTest's own None would meet.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "forms/device_scale.h"
#include "forms/form.h"
#include "tests/e2e/chosen_scale.h"
#include "tests/e2e/scale_round.h"

namespace e2e {

// A row: the desktop's scale and screen, and the desktop with the program
// started on it.
struct FitCase {
  const char* name;
  forms::DeviceScale desktopScale;
  int width;
  int height;
  std::function<std::unique_ptr<ScaledDesktop>()> desktop;
};

class Fit : public testing::TestWithParam<FitCase> {};

}  // namespace e2e

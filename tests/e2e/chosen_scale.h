// The scale the program chooses on a desktop whose own scale may leave too
// few logical pixels for the layout, by the program's own rules and its own
// measuring of its face; and its pictures as the screen shows them at that
// scale. Shared by the rounds that judge the screen at a chosen scale and by
// the screenshots.
#pragma once

#include <optional>

#include "forms/device_scale.h"
#include "forms/form.h"
#include "tests/support/session.h"

namespace e2e {

// The scale the program chooses on a screen of width x height device pixels
// whose desktop gives `desktop`, and the least size its screens need at it,
// by the program's own rules and its own measuring of its face.
struct ChosenScale {
  double s = 1;
  forms::ClientSize least;
};
ChosenScale ProgramsScale(const forms::DeviceScale& desktop, int width, int height);

// Where teleporter `index` lies on the screen, s times its size, told by its
// colours; nothing where it is not on the screen at that size.
std::optional<Rect> PictureOnScreen(const Shot& shot, int index, double s);

}  // namespace e2e

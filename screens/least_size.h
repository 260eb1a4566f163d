// The least window on which the trick's three screens show everything whole:
// every text inside the window and nothing drawn over anything else, the
// pictures beside and below the table, the instructions above it, the
// closing lines below the reveal's frame.
#pragma once

#include "forms/form.h"
#include "screens/teleporters.h"

namespace screens {

// Two things count as apart with at least this many pixels between them, so
// that no rounding to device pixels, at any scale, makes them meet.
inline constexpr double kApart = 1;

// In whole pixels, measured with the form's text as it is now (its face at
// the window's present scale) and by the screens' own placing rules; every
// window at least this wide and high shows all three screens whole. What is
// placed inside a block (the cells in the table, the lines of one text
// block) does not depend on the window and is not looked at. Leaves the
// form's font size as it was.
forms::ClientSize LeastSize(forms::Form& form, const PictureArray& picSq);

}  // namespace screens

// Reading the program's screens, as the packaging tests include it by this
// path (tests/support).
#pragma once

#include "tests/support/screen_reading.h"

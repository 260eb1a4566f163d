// The end-to-end harness as the packaging tests include it by this path: the
// program's run on a private X server (tests/support).
#pragma once

#include "tests/support/session.h"

#!/bin/sh
# Sets the DPI that programs under wine see (HKCU\Control Panel\Desktop
# LogPixels in the prefix, what Windows' display settings set) to $1: the
# end-to-end tests' desktops of another scale under wine. Wine's server keeps
# the screen size of the display it first served, and these desktops differ
# in size, so it is stopped before and after (which also writes the registry
# out): the next program starts a server of its own on its own display.
# Usage: MINDPEEK_E2E_SET_DPI="sh tests/win32/set_dpi.sh" (the DPI follows).
set -eu
wineserver -k 2>/dev/null || true
wineserver -w
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null
wineserver -k
wineserver -w

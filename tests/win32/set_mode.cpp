// Gives the monitor another mode as a Windows program does, through
// ChangeDisplaySettingsEx: the end-to-end tests change the mode under the
// program so (MINDPEEK_E2E_SET_MODE), since wine tells its programs of no
// mode change made outside it.
// Usage: win32_set_mode WIDTH HEIGHT
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: win32_set_mode WIDTH HEIGHT\n");
    return 2;
  }
  DEVMODEW mode{};
  mode.dmSize = sizeof mode;
  mode.dmPelsWidth = static_cast<DWORD>(std::atoi(argv[1]));
  mode.dmPelsHeight = static_cast<DWORD>(std::atoi(argv[2]));
  mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
  const LONG result = ChangeDisplaySettingsExW(nullptr, &mode, nullptr, 0, nullptr);
  if (result != DISP_CHANGE_SUCCESSFUL) {
    std::fprintf(stderr, "win32_set_mode: ChangeDisplaySettingsEx: %s x %s refused (%ld)\n",
                 argv[1], argv[2], static_cast<long>(result));
    return 1;
  }
  return 0;
}

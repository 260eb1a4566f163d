// The yardstick for a screen change: a bare SDL2 program that opens its window
// as the SDL back end does, through the same code (forms/sdl/desktop_window.*:
// the same video drivers and hints, the user's monitor, full screen by the
// desktop's own request), then shows one new screen
// on request, the cheapest way SDL offers: it fills the whole window surface
// and presents all of it. screen_bench starts it on an X server of its own
// and drives it through its standard input and output:
//   a line "N"  -> N frames, then a line with the nanoseconds they took;
//   end of input -> the program ends.
// It prints "ready" once its window is shown and painted.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench/floor.h"

using floors::Fail;

int main() {
  SDL_Window* window = floors::OpenWindow("Full frame");

  // Two colours in turn, so that every frame is a new screen.
  const Uint8 shades[2] = {0, 64};
  int frame = 0;
  const auto show = [&] {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) Fail("SDL_GetWindowSurface", SDL_GetError());
    const Uint8 v = shades[frame++ % 2];
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, v, v, v));
    if (SDL_UpdateWindowSurface(window) != 0) Fail("SDL_UpdateWindowSurface", SDL_GetError());
  };
  show();
  std::printf("ready\n");
  std::fflush(stdout);

  long count = 0;
  while (std::scanf("%ld", &count) == 1) {
    // What the server queued meanwhile (exposes) is handled between frames,
    // as a program's event loop would, outside the time.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < count; ++i) show();
    const auto took = std::chrono::steady_clock::now() - start;
    std::printf("%lld\n", static_cast<long long>(
                              std::chrono::duration_cast<std::chrono::nanoseconds>(took).count()));
    std::fflush(stdout);
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}

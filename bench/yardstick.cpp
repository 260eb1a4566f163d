// The floor that start-up and memory are measured against: a bare SDL2
// program that opens the window exactly as the SDL back end does (borderless,
// maximised over the usable bounds, plain X11 shared memory, click-through
// focus), clears it black and waits. Built twice: without text, and with the
// intro's four lines through SDL2_ttf in the window's face, blended straight
// onto the window surface with no cache.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "forms/sdl/font_lookup.h"
#include "screens/intro_screen.h"

namespace {

[[noreturn]] void Fail(const char* what, const char* why) {
  std::fprintf(stderr, "yardstick: %s: %s\n", what, why);
  std::exit(1);
}

bool Is(const char* driver, const char* name) {
  return driver && std::strcmp(driver, name) == 0;
}

#if YARDSTICK_TEXT
// The four lines centred as a block, each centred on its own width, at 24 pt.
void DrawLines(SDL_Surface* surface, const forms::sdl::FontFile& file) {
  static TTF_Font* font = nullptr;
  if (!font) {
    if (TTF_Init() != 0) Fail("TTF_Init", TTF_GetError());
    font = TTF_OpenFontIndex(file.path.c_str(),
                             static_cast<int>(forms::sdl::PointsToPixels(screens::kIntroFontSize)),
                             file.index);
    if (!font) Fail("TTF_OpenFont", TTF_GetError());
  }
  const int lineHeight = TTF_FontHeight(font);
  int y = (surface->h - 4 * lineHeight) / 2;
  for (std::string_view line : screens::kIntroLines) {
    const std::string text(line);
    SDL_Surface* glyphs = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!glyphs) Fail("TTF_RenderUTF8_Blended", TTF_GetError());
    SDL_Rect place{(surface->w - glyphs->w) / 2, y, glyphs->w, glyphs->h};
    SDL_BlitSurface(glyphs, nullptr, surface, &place);
    SDL_FreeSurface(glyphs);
    y += lineHeight;
  }
}
#endif

}  // namespace

int main(int argc, char** argv) {
  const char* title = argc > 1 ? argv[1] : "Yardstick";
#if YARDSTICK_TEXT
  std::string why;
  const auto font = forms::sdl::FindWindowFont(why);
  if (!font) Fail("no usable font", why.c_str());
#endif
  if (SDL_Init(SDL_INIT_VIDEO) != 0) Fail("SDL_Init", SDL_GetError());
  const char* driver = SDL_GetCurrentVideoDriver();
  if (Is(driver, "x11")) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  const Uint32 flags =
      SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN |
      (Is(driver, "wayland") ? SDL_WINDOW_FULLSCREEN_DESKTOP : SDL_WINDOW_MAXIMIZED);
  SDL_Rect bounds{0, 0, 1024, 768};
  if (SDL_GetDisplayUsableBounds(0, &bounds) != 0) SDL_GetDisplayBounds(0, &bounds);
  SDL_Window* window = SDL_CreateWindow(title, bounds.x, bounds.y, bounds.w, bounds.h, flags);
  if (!window) Fail("SDL_CreateWindow", SDL_GetError());
  SDL_ShowWindow(window);
  SDL_RaiseWindow(window);

  bool paint = true;
  for (;;) {
    if (paint) {
      SDL_Surface* surface = SDL_GetWindowSurface(window);
      if (!surface) Fail("SDL_GetWindowSurface", SDL_GetError());
      SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
#if YARDSTICK_TEXT
      DrawLines(surface, *font);
#endif
      SDL_UpdateWindowSurface(window);
      paint = false;
    }
    SDL_Event event;
    if (!SDL_WaitEvent(&event)) Fail("SDL_WaitEvent", SDL_GetError());
    if (event.type == SDL_QUIT) break;
    if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) break;
    if (event.type == SDL_WINDOWEVENT && (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                          event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)) {
      paint = true;
    }
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}

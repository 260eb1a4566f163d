// The floor that start-up and memory are measured against: a bare SDL2
// program that opens the window exactly as the SDL back end does (the same
// video drivers, the same window code: the user's monitor, full screen by the
// desktop's own request, shown at its final size), clears it black and waits. Built twice: without
// text, and with the intro's four lines through SDL2_ttf in the window's face, blended straight
// onto the window surface with no cache.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <string>

#include "bench/floor.h"
#include "forms/face.h"
#include "forms/fonts/font_lookup.h"
#include "screens/intro_screen.h"

namespace {

using floors::Fail;

#if YARDSTICK_TEXT
// The four lines centred as a block, each centred on its own width, at 24 pt.
void DrawLines(SDL_Surface* surface, const forms::fonts::FontFile& file) {
  static TTF_Font* font = nullptr;
  if (!font) {
    if (TTF_Init() != 0) Fail("TTF_Init", TTF_GetError());
    font = TTF_OpenFontIndex(file.path.c_str(),
                             static_cast<int>(forms::PointsToPixels(screens::kIntroFontSize)),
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
  const auto font = forms::fonts::FindWindowFont(why);
  if (!font) Fail("no usable font", why.c_str());
#endif
  SDL_Window* window = floors::OpenWindow(title);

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

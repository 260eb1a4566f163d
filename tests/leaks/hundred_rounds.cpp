// One hundred rounds of the trick through the real SDL back end, for the leak
// checkers: the program as main() builds it, on the video driver named in
// SDL_VIDEODRIVER (dummy or offscreen), with the player's key presses and
// clicks pushed into SDL's own event queue. Each event is pushed once the
// previous one has been handled, aimed at where the screen put the pictures.
// Ends with status 0 only if every round reached its table and its reveal.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "app/frm_main.h"
#include "assets/assets.h"
#include "forms/form.h"
#include "forms/random.h"
#include "forms/sdl/sdl_backend.h"

namespace {

constexpr int kRounds = 100;

// SDL counts an event that the back end's filter takes into the loop's own
// queue as filtered out (0); only an error is a failure.
void Push(SDL_Event event) {
  if (SDL_PushEvent(&event) < 0) {
    std::fprintf(stderr, "hundred_rounds: cannot push an event: %s\n", SDL_GetError());
    std::exit(2);
  }
}

void PushKey(SDL_Keycode key) {
  for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event event{};
    event.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    Push(event);
  }
}

void PushClick(const forms::PictureBox& picture) {
  for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    SDL_Event event{};
    event.type = type;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = static_cast<Sint32>(picture.Left() + picture.Width() / 2);
    event.button.y = static_cast<Sint32>(picture.Top() + picture.Height() / 2);
    Push(event);
  }
}

// Plays the player: after each handler, pushes what a person would do next
// on the screen that the handler left.
class Player final : public forms::FormEvents {
 public:
  explicit Player(app::FrmMain& frmMain) : frmMain_(frmMain) {}

  void Load() override {
    frmMain_.Load();
    PushKey(SDLK_RETURN);
  }
  void KeyDown(std::int16_t keyCode, int shift) override {
    frmMain_.KeyDown(keyCode, shift);
    if (frmMain_.State().screenState != screens::ScreenState::kTable) return;
    ++tables;
    for (const forms::PictureBox* picture : frmMain_.PicSq()) PushClick(*picture);
  }
  void PictureClick(std::int16_t index) override {
    frmMain_.PictureClick(index);
    if (frmMain_.State().screenState != screens::ScreenState::kReveal) return;
    ++reveals;
    PushKey(reveals < kRounds ? SDLK_RETURN : SDLK_ESCAPE);
  }

  int tables = 0;
  int reveals = 0;

 private:
  app::FrmMain& frmMain_;
};

int Play() {
  const forms::Image icon = assets::WindowIcon();
  forms::sdl::SdlBackend backend({.caption = app::kCaption, .icon = &icon});
  forms::Form form(backend);
  forms::ClockRandom random;
  app::FrmMain frmMain(form, random, assets::TeleporterPictures());
  Player player(frmMain);
  const int status = backend.Run(form, player);
  std::fprintf(stderr, "hundred_rounds: %d tables, %d reveals, status %d\n", player.tables,
               player.reveals, status);
  return status == 0 && player.tables == kRounds && player.reveals == kRounds ? 0 : 1;
}

}  // namespace

int main() {
  return Play();
}

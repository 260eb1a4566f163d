// The SDL canvas draws exactly what SDL2_ttf's blended text blitted by SDL
// draws, bit for bit, however it gets there (cached coverage, its own
// blending, pictures laid into the window's own surface and lifted later,
// clears and presents of only what was drawn or changed).
#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "forms/fonts/font_lookup.h"
#include "forms/pixels/canvas.h"
#include "forms/pixels/sdl_view.h"
#include "forms/sdl/device_output.h"
#include "forms/sdl/sdl_canvas.h"
#include "forms/wayland/wayland_backend.h"
#include "tests/support/printing.h"
#include "tests/support/real_desktops.h"
#include "tests/support/session.h"

// Xlib's macros (None, Bool, Status) would rename GoogleTest's own names:
// its headers come first.
#include <SDL_syswm.h>
#include <X11/Xutil.h>

namespace {

// Rows of the tables print by their names.
using testing_support::PrintTo;

using forms::sdl::SdlCanvas;

forms::fonts::FontFile WindowFont() {
  std::string why;
  auto font = forms::fonts::FindWindowFont(why);
  if (!font) ADD_FAILURE() << why;
  return font.value_or(forms::fonts::FontFile{});
}

Uint32& Pixel(SDL_Surface* s, int x, int y) {
  return reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch)[x];
}
Uint32 Pixel(const SDL_Surface* s, int x, int y) {
  return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch)[x];
}

// The first differing pixel of two surfaces of one size, all 32 bits, or "".
std::string FirstDifference(const SDL_Surface* a, const SDL_Surface* b) {
  if (a->w != b->w || a->h != b->h) return "sizes differ";
  for (int y = 0; y < a->h; ++y) {
    for (int x = 0; x < a->w; ++x) {
      if (Pixel(a, x, y) != Pixel(b, x, y)) {
        char line[96];
        std::snprintf(line, sizeof line, "(%d, %d): %08x, expected %08x", x, y, Pixel(a, x, y),
                      Pixel(b, x, y));
        return line;
      }
    }
  }
  return "";
}

SDL_Surface* Rgb888(int w, int h) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888);
  SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
  return s;
}

// Text as the canvas drew it before it kept anything: SDL2_ttf at quarter
// points and 24 dpi, no kerning, blended by SDL's blitter.
class Reference {
 public:
  explicit Reference(const forms::fonts::FontFile& file) : file_(file) {}
  ~Reference() {
    for (auto& [points, font] : fonts_) TTF_CloseFont(font);
  }
  void DrawText(SDL_Surface* target, int x, int y, const std::string& text, double points,
                SDL_Color color) {
    TTF_Font*& font = fonts_[points];
    if (!font) {
      font = TTF_OpenFontIndexDPI(file_.path.c_str(), static_cast<int>(std::lround(points * 4)),
                                  file_.index, 24, 24);
      TTF_SetFontKerning(font, 0);
    }
    color.a = 255;
    SDL_Surface* glyphs = TTF_RenderUTF8_Blended(font, text.c_str(), color);
    if (!glyphs) return;
    SDL_Rect place{x, y, glyphs->w, glyphs->h};
    SDL_BlitSurface(glyphs, nullptr, target, &place);
    SDL_FreeSurface(glyphs);
  }

 private:
  forms::fonts::FontFile file_;
  std::map<double, TTF_Font*> fonts_;
};

// A busy background, the same on both sides, so that every blend is seen.
void Paint(SDL_Surface* s, unsigned seed) {
  std::mt19937 random(seed);
  for (int y = 0; y < s->h; ++y) {
    for (int x = 0; x < s->w; ++x) Pixel(s, x, y) = static_cast<Uint32>(random());
  }
}

class SdlCanvasExactTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(TTF_Init(), 0) << TTF_GetError(); }
  static void TearDownTestSuite() { TTF_Quit(); }
};

TEST_F(SdlCanvasExactTest, TextMatchesSdlTtfBlendedAndBlittedBitForBit) {
  constexpr int kWidth = 320, kHeight = 160;
  const forms::fonts::FontFile font = WindowFont();
  struct Case {
    const char* text;
    double points;
    int x, y;
    SDL_Color color;
  };
  const Case cases[] = {
      {"00", 14, 10, 10, {255, 255, 255, 0}},
      {"09", 14, 10, 10, {231, 240, 255, 0}},  // the same place, over the last one
      {"W", 14, 30, 12, {255, 225, 229, 0}},
      {"j", 14, 0, 0, {64, 64, 64, 0}},
      {"Фокус для одного зрителя, версия 1.0", 8.25, 2, 60, {32, 32, 32, 0}},
      {"2. Вычтите из него составляющие его цифры (например, из числа 54",
       14,
       -37,
       40,
       {255, 255, 255, 0}},
      {"Escape чтобы выйти", 24, 200, 140, {255, 255, 255, 0}},  // cut at the bottom and right
      {"r", 72, 120, -30, {255, 255, 255, 0}},                   // cut at the top
      {"Q", 72, -20, 50, {225, 231, 250, 0}},                    // cut at the left
      {"  ", 14, 50, 50, {255, 255, 255, 0}},                    // nothing to see
      {"a\xE2\x82", 24, 60, 90, {200, 100, 50, 0}},              // broken UTF-8
      {"00", 14, 400, 10, {255, 255, 255, 0}},                   // wholly outside
  };
  // On a cleared canvas, which knows what it holds, and over a busy
  // background written behind its back.
  for (const bool cleared : {true, false}) {
    SdlCanvas canvas(kWidth, kHeight, font);
    SDL_Surface* expected = Rgb888(kWidth, kHeight);
    if (cleared) {
      canvas.Clear(forms::RGB(10, 20, 30));
      SDL_FillRect(expected, nullptr, SDL_MapRGB(expected->format, 10, 20, 30));
    } else {
      Paint(canvas.TakeDrawnSurface(), 1);
      Paint(expected, 1);
    }
    Reference reference(font);
    // Twice through: the second time every text comes from the canvas's cache.
    for (int round = 0; round < 2; ++round) {
      for (const Case& c : cases) {
        const int dx = round * 3, dy = round * 2;
        canvas.DrawText(c.x + dx, c.y + dy, c.text, c.points,
                        forms::RGB(c.color.r, c.color.g, c.color.b));
        reference.DrawText(expected, c.x + dx, c.y + dy, c.text, c.points, c.color);
      }
    }
    EXPECT_EQ(FirstDifference(canvas.TakeDrawnSurface(), expected), "")
        << (cleared ? "cleared" : "painted");
    SDL_FreeSurface(expected);
  }
}

TEST_F(SdlCanvasExactTest, MeasuringAgainGivesTheSameExtent) {
  SdlCanvas canvas(50, 50, WindowFont());
  for (const char* text : {"A", "00", "Теперь вы верите, что ваши мысли читают?"}) {
    const forms::TextExtent first = canvas.MeasureText(text, 24);
    const forms::TextExtent again = canvas.MeasureText(text, 24);
    EXPECT_EQ(first.width, again.width) << text;
    EXPECT_EQ(first.height, again.height) << text;
    EXPECT_NE(canvas.MeasureText(text, 14).width, first.width) << "sizes are kept apart";
  }
}

// The window's own surface as the canvas (SDL's dummy driver gives one in the
// canvas's format) against a canvas of its own composed into a screen: after
// every present both screens agree, for a long run of random operations that
// draw under, over and around shown, hidden and moving pictures.
class WindowCanvasTest : public SdlCanvasExactTest {
 protected:
  static void SetUpTestSuite() {
    SdlCanvasExactTest::SetUpTestSuite();
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // SDL offers its dummy driver only to whoever names it.
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_VideoInit(nullptr), 0) << SDL_GetError();
  }
  static void TearDownTestSuite() {
    SDL_VideoQuit();
    SdlCanvasExactTest::TearDownTestSuite();
  }
};

forms::Image Square(int side, std::uint32_t argb, bool holes) {
  forms::Image image{side, side,
                     std::vector<std::uint32_t>(static_cast<size_t>(side * side), argb)};
  if (holes) {
    for (size_t i = 0; i < image.argb.size(); i += 3) image.argb[i] = (i % 2) ? 0x80FF0000u : 0u;
  }
  return image;
}

// What the canvas was before it learnt anything: a surface of its own, drawn
// on with SDL's fill and SDL2_ttf's text, the pictures blitted over a copy of
// it for the screen.
struct Plain {
  Plain(int w, int h, const forms::fonts::FontFile& font)
      : canvas(Rgb888(w, h)), screen(Rgb888(w, h)), text(font) {
    SDL_FillRect(canvas, nullptr, 0);
  }
  ~Plain() {
    SDL_FreeSurface(canvas);
    SDL_FreeSurface(screen);
    for (Picture& p : pictures) SDL_FreeSurface(p.surface);
  }
  void Fill(SDL_Rect rect, forms::Color c) {
    SDL_FillRect(canvas, &rect, SDL_MapRGB(canvas->format, c.r, c.g, c.b));
  }
  SDL_Surface* Compose() {
    SDL_BlitSurface(canvas, nullptr, screen, nullptr);
    for (Picture& p : pictures) {
      SDL_Rect place = p.place;
      if (p.visible) SDL_BlitSurface(p.surface, nullptr, screen, &place);
    }
    return screen;
  }
  struct Picture {
    SDL_Surface* surface;
    SDL_Rect place;
    bool visible;
  };
  SDL_Surface* canvas;
  SDL_Surface* screen;
  Reference text;
  std::vector<Picture> pictures;
};

// Step `op` (0 to 6) of a long run of random drawing, the same on `canvas`
// and on `plain`: a clear (black or a light colour), two kinds of fill, text
// and the pictures placed, in `width` x `height`.
template <typename Canvas, typename Pick>
void DrawAlike(int op, Canvas& canvas, Plain& plain, forms::Color color, Pick& pick,
               const std::vector<const char*>& texts, int pictures) {
  const int kWidth = plain.canvas->w, kHeight = plain.canvas->h;
  switch (op) {
    case 0: {
      const forms::Color clear = color.r < 128 ? forms::RGB(0, 0, 0) : color;
      canvas.Clear(clear);
      plain.Fill(SDL_Rect{0, 0, kWidth, kHeight}, clear);
      break;
    }
    case 1:
    case 2: {
      const SDL_Rect rect{pick(kWidth + 20) - 10, pick(kHeight + 20) - 10, pick(40), pick(40)};
      canvas.FillRect(rect.x, rect.y, rect.w, rect.h, color);
      plain.Fill(rect, color);
      break;
    }
    case 3:
    case 4: {
      const int x = pick(kWidth + 20) - 10, y = pick(kHeight + 20) - 10;
      const char* text = texts[static_cast<size_t>(pick(static_cast<int>(texts.size())))];
      canvas.DrawText(x, y, text, 14, color);
      plain.text.DrawText(plain.canvas, x, y, text, 14, SDL_Color{color.r, color.g, color.b, 255});
      break;
    }
    default: {
      const int id = pick(pictures), left = pick(kWidth + 20) - 20, top = pick(kHeight + 20) - 20;
      const bool visible = pick(3) != 0;
      canvas.PlacePicture(id, left, top, visible);
      plain.pictures[static_cast<size_t>(id)].place.x = left;
      plain.pictures[static_cast<size_t>(id)].place.y = top;
      plain.pictures[static_cast<size_t>(id)].visible = visible;
      break;
    }
  }
}

// The same run for a canvas of its own, which shows itself with its pictures
// laid over it (WithPictures, as a renderer's texture takes it), and for the
// window's own surface.
class ShownCanvasTest : public WindowCanvasTest, public testing::WithParamInterface<bool> {};

TEST_P(ShownCanvasTest, ShowsWhatPlainSdlDrawsAfterEveryPresent) {
  const bool ownCanvas = GetParam();
  constexpr int kWidth = 160, kHeight = 120;
  SDL_Window* window = SDL_CreateWindow("canvas", 0, 0, kWidth, kHeight, SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  const forms::fonts::FontFile font = WindowFont();
  std::unique_ptr<SdlCanvas> canvas = ownCanvas ? std::make_unique<SdlCanvas>(kWidth, kHeight, font)
                                                : std::make_unique<SdlCanvas>(window, font);
  SdlCanvas& shown = *canvas;
  if (!ownCanvas) {
    ASSERT_EQ(shown.TakeDrawnSurface(), SDL_GetWindowSurface(window))
        << "no canvas of its own on this driver";
  }
  Plain plain(kWidth, kHeight, font);
  const auto screen = [&]() -> const SDL_Surface* {
    if (ownCanvas) return shown.WithPictures();
    shown.Present(window);
    return SDL_GetWindowSurface(window);
  };

  const forms::Image pictures[] = {Square(20, 0xFF2040F0u, false), Square(17, 0xFFF0C000u, true),
                                   Square(26, 0xFF00A000u, false)};
  for (const forms::Image& picture : pictures) {
    shown.AddPicture(picture);
    plain.pictures.push_back({forms::sdl::SurfaceFromImage(picture),
                              SDL_Rect{0, 0, picture.width, picture.height}, false});
  }
  std::mt19937 random(7);
  auto pick = [&](int below) { return static_cast<int>(random() % static_cast<unsigned>(below)); };
  const std::vector<const char*> texts = {"00", "Ж", "jW", "Enter"};
  for (int step = 0; step < 3000; ++step) {
    const forms::Color color = forms::RGB(pick(256), pick(256), pick(256));
    const int op = pick(10);
    if (op < 7) {
      DrawAlike(op, shown, plain, color, pick, texts, 3);
      continue;
    }
    ASSERT_EQ(FirstDifference(screen(), plain.Compose()), "") << "step " << step;
  }
  EXPECT_EQ(FirstDifference(shown.TakeDrawnSurface(), plain.canvas), "")
      << "the canvas without its pictures";
  canvas.reset();
  SDL_DestroyWindow(window);
}

// The pixel canvas in memory it is handed, as a compositor's buffers are, and
// moved between such memories and its own as windows come and go: whatever
// the memory held before, after every step that shows it the canvas shows
// what plain SDL draws, and a move keeps what was drawn.
// A clear fills whole lines of memory where it can, but never past the end of
// a row: memory handed over with room after each row (a compositor's stride)
// keeps that room as it was, at widths that end anywhere in a line.
TEST_F(SdlCanvasExactTest, AClearLeavesTheMemoryAfterEachRowAlone) {
  const forms::fonts::FontFile font = WindowFont();
  constexpr std::uint32_t kRoom = 0xDEADBEEFu;
  for (const int width : {37, 48, 61}) {
    constexpr int kHeight = 40, kPitch = 80;  // in pixels
    std::vector<std::uint32_t> pixels(static_cast<size_t>(kPitch * kHeight), kRoom);
    forms::PixelCanvas canvas(forms::PixelRows{pixels.data(), width, kHeight, kPitch * 4}, font);
    const forms::Color colors[] = {forms::RGB(200, 10, 10), forms::RGB(10, 200, 10)};
    for (int round = 0; round < 4; ++round) {
      canvas.FillRect(width - 3, 0, 3, kHeight, forms::RGB(255, 255, 255));
      canvas.FillRect(0, 5 + round, width, 2, forms::RGB(255, 255, 255));
      canvas.DrawText(width - 9, 10, "W", 14, forms::RGB(255, 255, 255));
      canvas.Clear(colors[round / 2]);  // another colour, then the same
    }
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kPitch; ++x) {
        const std::uint32_t want = x < width ? forms::CanvasPixel(10, 200, 10) : kRoom;
        ASSERT_EQ(pixels[static_cast<size_t>(y * kPitch + x)], want)
            << "width " << width << ": " << x << "," << y;
      }
    }
  }
}

TEST_F(SdlCanvasExactTest, ThePixelCanvasDrawsIntoMemoryItIsHanded) {
  constexpr int kWidth = 160, kHeight = 120;
  const forms::fonts::FontFile font = WindowFont();
  const auto memory = [&](std::vector<std::uint32_t>& pixels, int w, int h) {
    pixels.assign(static_cast<size_t>(w * h), 0xDEADBEEFu);  // not black, not drawn
    return forms::PixelRows{pixels.data(), w, h, static_cast<std::ptrdiff_t>(w * 4)};
  };
  std::vector<std::uint32_t> buffers[2];
  forms::PixelCanvas canvas(memory(buffers[0], kWidth, kHeight), font);
  Plain plain(kWidth, kHeight, font);
  const auto shows = [&](const forms::PixelRows& rows) {
    SDL_Surface* shown = forms::SurfaceOver(rows);
    const std::string difference = FirstDifference(shown, plain.Compose());
    SDL_FreeSurface(shown);
    return difference;
  };
  const forms::Image pictures[] = {Square(20, 0xFF2040F0u, false), Square(17, 0xFFF0C000u, true)};
  for (const forms::Image& picture : pictures) {
    canvas.AddPicture(picture);
    plain.pictures.push_back({forms::sdl::SurfaceFromImage(picture),
                              SDL_Rect{0, 0, picture.width, picture.height}, false});
  }
  std::mt19937 random(11);
  auto pick = [&](int below) { return static_cast<int>(random() % static_cast<unsigned>(below)); };
  int next = 1;
  for (int step = 0; step < 2000; ++step) {
    const forms::Color color = forms::RGB(pick(256), pick(256), pick(256));
    const int op = pick(9);
    if (op < 6) {
      DrawAlike(op, canvas, plain, color, pick, {"jW", "Ж"}, 2);
      continue;
    }
    switch (op) {
      case 6:
        // Moved to the other buffer while the one it drew in stays; or put
        // aside first, its buffer spoilt, as where the old memory goes first.
        if (pick(2) == 0) {
          canvas.Attach(memory(buffers[next], kWidth, kHeight));
        } else {
          canvas.Detach();
          std::fill(buffers[1 - next].begin(), buffers[1 - next].end(), 0x00FF00FFu);
          canvas.Attach(memory(buffers[next], kWidth, kHeight));
        }
        next = 1 - next;
        break;
      default:
        ASSERT_EQ(shows(canvas.WithPictures()), "") << "step " << step;
        break;
    }
  }
  // A larger memory keeps what was drawn in its top left-hand corner; the
  // rest is black.
  std::vector<std::uint32_t> larger;
  canvas.Attach(memory(larger, kWidth + 30, kHeight + 20));
  const forms::PixelRows& drawn = canvas.TakeDrawn();
  for (int y = 0; y < drawn.height; ++y) {
    for (int x = 0; x < drawn.width; ++x) {
      const Uint32 want = x < kWidth && y < kHeight ? Pixel(plain.canvas, x, y) : 0u;
      ASSERT_EQ(drawn.Row(y)[x], want) << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shown, ShownCanvasTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& own) {
                           return own.param ? "CanvasOfItsOwn" : "WindowSurface";
                         });

// What reaches the display: the canvas in a real window on a private Xvfb
// (SDL's X11 driver, shared memory, as the program runs), read back from the
// X server after every present. A clear fills only the squares drawn since
// the last one and a present sends only the squares changed since the last
// one: after each present the window holds what a full repaint of the canvas
// would show, the pictures over it, for long runs of draws, clears (mostly of
// one colour), pictures moved, presents, and the window covered and
// uncovered. Shown through SDL's renderer (as where the desktop scales the
// window), only the changed part of the texture goes up again.
struct Presenting {
  enum class Way { kOwnSurface, kCanvasOfItsOwn, kRenderer };
  const char* name;
  Way way;
  int width, height;
};

// One step of a long random run, drawn on `target` (the canvas, or a window
// at scale 1, which has the same calls) and on `plain` alike: a clear (with
// `greyClears`, now and then to grey), a small or wide fill, a text, or a
// picture moved, shown or hidden. Returns the step's number from 0 to 19;
// from 14 on nothing was drawn and the step is the caller's to present.
template <typename Target, typename Pick>
int DrawRandomly(Target& target, Plain& plain, Pick& pick, int width, int height, bool greyClears) {
  static const char* const texts[] = {"00", "Ж", "jW", "Enter", "Теперь вы верите"};
  const forms::Color color = forms::RGB(pick(256), pick(256), pick(256));
  const int op = pick(20);
  if (op < 2) {
    // Mostly black, as the screens clear: only what was drawn is filled.
    const bool grey = greyClears && op == 0 && pick(4) == 0;
    const forms::Color clear = grey ? forms::RGB(30, 30, 30) : forms::RGB(0, 0, 0);
    target.Clear(clear);
    plain.Fill(SDL_Rect{0, 0, width, height}, clear);
  } else if (op < 7) {
    // Small fills, some across the edges of the squares and the window.
    const bool wide = pick(8) == 0;
    const SDL_Rect rect{pick(width + 20) - 10, pick(height + 20) - 10,
                        wide ? pick(width) : 1 + pick(12), wide ? pick(60) : 1 + pick(12)};
    target.FillRect(rect.x, rect.y, rect.w, rect.h, color);
    plain.Fill(rect, color);
  } else if (op < 11) {
    const int x = pick(width + 20) - 10, y = pick(height + 20) - 10;
    const char* text = texts[pick(5)];
    const double points = pick(3) == 0 ? 24 : 14;
    target.DrawText(x, y, text, points, color);
    plain.text.DrawText(plain.canvas, x, y, text, points,
                        SDL_Color{color.r, color.g, color.b, 255});
  } else if (op < 14) {
    const int id = pick(3), left = pick(width + 40) - 40, top = pick(height + 40) - 40;
    const bool visible = pick(3) != 0;
    target.PlacePicture(id, left, top, visible);
    Plain::Picture& picture = plain.pictures[static_cast<size_t>(id)];
    picture.place.x = left;
    picture.place.y = top;
    picture.visible = visible;
  }
  return op;
}

// A window of our own over `area` of the screen, mapped and taken away
// again: the window under it is exposed there and shows the cover's colour
// until it is repainted.
void CoverAndUncover(Display* display, const SDL_Rect& area) {
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = WhitePixel(display, DefaultScreen(display));
  const Window cover =
      XCreateWindow(display, DefaultRootWindow(display), area.x, area.y,
                    static_cast<unsigned>(area.w), static_cast<unsigned>(area.h), 0, CopyFromParent,
                    InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
  XMapRaised(display, cover);
  XSync(display, False);
  XUnmapWindow(display, cover);
  XDestroyWindow(display, cover);
  XSync(display, False);
}

class PresentedCanvasTest : public SdlCanvasExactTest,
                            public testing::WithParamInterface<Presenting> {
 protected:
  static void SetUpTestSuite() {
    SdlCanvasExactTest::SetUpTestSuite();
    server_ = new e2e::XServer();
    setenv("DISPLAY", server_->Name().c_str(), 1);
    // As the back end does: SDL's X11 driver asks D-Bus, and with no session
    // bus libdbus would start one of its own.
    if (const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS"); !bus || !*bus) {
      setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    }
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    ASSERT_EQ(SDL_VideoInit("x11"), 0) << SDL_GetError();
  }
  static void TearDownTestSuite() {
    // All of SDL, its D-Bus connection with it.
    SDL_Quit();
    delete server_;
    server_ = nullptr;
    SdlCanvasExactTest::TearDownTestSuite();
  }

  // The first differing pixel between the window as the X server holds it
  // and `expected`, the low 24 bits, or "".
  static std::string ShownDifference(Window window, SDL_Surface* expected) {
    XImage* image =
        XGetImage(server_->Connection(), window, 0, 0, static_cast<unsigned>(expected->w),
                  static_cast<unsigned>(expected->h), AllPlanes, ZPixmap);
    if (!image) return "cannot read the window";
    std::string difference;
    for (int y = 0; y < expected->h && difference.empty(); ++y) {
      for (int x = 0; x < expected->w; ++x) {
        // Xvfb's 24-bit screens keep 32 bits a pixel, in the machine's order.
        const Uint32 shown =
            (image->bits_per_pixel == 32
                 ? reinterpret_cast<const Uint32*>(image->data + y * image->bytes_per_line)[x]
                 : static_cast<Uint32>(XGetPixel(image, x, y))) &
            0xFFFFFFu;
        const Uint32 want = Pixel(expected, x, y) & 0xFFFFFFu;
        if (shown != want) {
          char line[96];
          std::snprintf(line, sizeof line, "(%d, %d): %06x, expected %06x", x, y, shown, want);
          difference = line;
          break;
        }
      }
    }
    XDestroyImage(image);
    return difference;
  }

  static void CoverAndUncover(const SDL_Rect& area) {
    ::CoverAndUncover(server_->Connection(), area);
  }

  static e2e::XServer* server_;
};

e2e::XServer* PresentedCanvasTest::server_ = nullptr;

TEST_P(PresentedCanvasTest, TheWindowShowsAFullRepaintAfterEveryPresent) {
  const Presenting& p = GetParam();
  SDL_Window* window = SDL_CreateWindow("canvas", 0, 0, p.width, p.height, SDL_WINDOW_BORDERLESS);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  const forms::fonts::FontFile font = WindowFont();
  using Way = Presenting::Way;
  std::unique_ptr<forms::sdl::DeviceOutput> output;
  if (p.way == Way::kRenderer) output = std::make_unique<forms::sdl::DeviceOutput>(window);
  // Asked after the renderer, which may make the X window anew.
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info)) << SDL_GetError();
  const Window shownIn = info.info.x11.window;
  std::unique_ptr<SdlCanvas> canvas = p.way == Way::kOwnSurface
                                          ? std::make_unique<SdlCanvas>(window, font)
                                          : std::make_unique<SdlCanvas>(p.width, p.height, font);
  if (p.way != Way::kRenderer) {
    ASSERT_EQ(canvas->TakeDrawnSurface() == SDL_GetWindowSurface(window), p.way == Way::kOwnSurface)
        << "the canvas this row is about";
  }
  Plain plain(p.width, p.height, font);
  const forms::Image pictures[] = {Square(40, 0xFF2040F0u, false), Square(33, 0xFFF0C000u, true),
                                   Square(70, 0xFF00A000u, false)};
  for (const forms::Image& picture : pictures) {
    canvas->AddPicture(picture);
    plain.pictures.push_back({forms::sdl::SurfaceFromImage(picture),
                              SDL_Rect{0, 0, picture.width, picture.height}, false});
  }

  std::mt19937 random(23);
  auto pick = [&](int below) { return static_cast<int>(random() % static_cast<unsigned>(below)); };
  for (int step = 0; step < 1500; ++step) {
    const int op = DrawRandomly(*canvas, plain, pick, p.width, p.height, true);
    if (op < 14) continue;
    if (op == 19 && pick(4) == 0) {
      // What the window showed is lost there; the back end hears of it as
      // an expose.
      CoverAndUncover(SDL_Rect{pick(p.width), pick(p.height), 1 + pick(80), 1 + pick(80)});
      canvas->Exposed();
    }
    if (output) {
      output->Show(*canvas);
    } else {
      canvas->Present(window);
    }
    ASSERT_EQ(ShownDifference(shownIn, plain.Compose()), "") << "step " << step;
  }
  EXPECT_EQ(FirstDifference(canvas->TakeDrawnSurface(), plain.canvas), "")
      << "the canvas without its pictures";
  canvas.reset();
  output.reset();
  SDL_DestroyWindow(window);
}

INSTANTIATE_TEST_SUITE_P(
    OnX11, PresentedCanvasTest,
    testing::Values(Presenting{"WindowsOwnSurface", Presenting::Way::kOwnSurface, 333, 250},
                    Presenting{"ACanvasOfItsOwn", Presenting::Way::kCanvasOfItsOwn, 333, 250},
                    Presenting{"ThroughTheRenderer", Presenting::Way::kRenderer, 333, 250},
                    Presenting{"OwnSurfaceManySquares", Presenting::Way::kOwnSurface, 1000, 600}),
    testing_support::CaseName());

TEST_F(WindowCanvasTest, KeepsWhatWasDrawnWhenTheWindowGrows) {
  SDL_Window* window = SDL_CreateWindow("canvas", 0, 0, 80, 60, SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  SdlCanvas canvas(window, WindowFont());
  canvas.FillRect(10, 10, 30, 20, forms::RGB(1, 2, 3));
  canvas.AddPicture(Square(8, 0xFFFFFFFFu, false));
  canvas.PlacePicture(0, 70, 50, true);
  canvas.Present(window);

  SDL_SetWindowSize(window, 120, 90);
  canvas.Resize(120, 90);
  ASSERT_EQ(canvas.Width(), 120);
  canvas.Present(window);
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  ASSERT_EQ(surface->w, 120);
  for (int y = 0; y < 90; ++y) {
    for (int x = 0; x < 120; ++x) {
      const bool box = x >= 10 && x < 40 && y >= 10 && y < 30;
      const bool picture = x >= 70 && x < 78 && y >= 50 && y < 58;
      const Uint32 want = box ? 0x010203u : picture ? 0xFFFFFFu : 0u;
      ASSERT_EQ(Pixel(surface, x, y) & 0xFFFFFFu, want) << x << "," << y;
    }
  }
  SDL_DestroyWindow(window);
}

}  // namespace

namespace {

// The Wayland window's output: the canvas through wl_shm buffers, each
// commit damaging only what changed, on a real compositor nested in a private
// Xvfb: sway, which lets a buffer go as soon as it has the next commit, and
// weston, which reads the one it shows until then, so that the window's
// buffers take turns and each must catch up on what the other was given;
// now and then the output is covered, and the compositor draws the whole
// window anew from its buffer.
// After every commit the compositor's picture of the window, read from its
// output's X window, settles on what a full repaint of the canvas shows, the
// pictures over it.
class WaylandOutputTest : public SdlCanvasExactTest,
                          public testing::WithParamInterface<e2e::Kind> {};

TEST_P(WaylandOutputTest, TheCompositorShowsAFullRepaintAfterEveryCommit) {
  constexpr int kW = 400, kH = 300;
  e2e::XServer server(e2e::ServerOptions{.width = kW, .height = kH});
  e2e::RealDesktop desktop(server, GetParam(), e2e::Route::kWayland, 1, "/bin/true",
                           e2e::Output{kW, kH, 1});
  server.MovePointer(kW - 1, kH - 1);
  const std::string socket =
      (desktop.RuntimeDir() / desktop.SessionVariable("WAYLAND_DISPLAY")).string();
  setenv("WAYLAND_DISPLAY", socket.c_str(), 1);
  auto window = forms::wayland::WaylandBackend::Connect({.caption = "canvas", .appId = "canvas"});
  unsetenv("WAYLAND_DISPLAY");
  ASSERT_NE(window, nullptr) << "no compositor at " << socket;
  window->Show();
  ASSERT_EQ(window->ClientWidth(), kW) << "the window is not the whole output";
  ASSERT_EQ(window->ClientHeight(), kH);

  const forms::fonts::FontFile font = WindowFont();
  Plain plain(kW, kH, font);
  const forms::Image pictures[] = {Square(40, 0xFF2040F0u, false), Square(33, 0xFFF0C000u, true),
                                   Square(70, 0xFF00A000u, false)};
  for (const forms::Image& picture : pictures) {
    window->AddPicture(picture);
    plain.pictures.push_back({forms::sdl::SurfaceFromImage(picture),
                              SDL_Rect{0, 0, picture.width, picture.height}, false});
  }
  // The first difference between the screen and `expected`, or "", but for
  // the corner where the pointer waits (weston draws it into its output).
  const e2e::Rect pointer{kW - 48, kH - 48, 48, 48};
  const auto difference = [&](SDL_Surface* expected) {
    const e2e::Shot shot = server.Grab(e2e::Rect{0, 0, kW, kH});
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        if (pointer.Contains(x, y)) continue;
        const Uint32 want = Pixel(expected, x, y) & 0xFFFFFFu;
        const e2e::Rgb got = shot.At(x, y);
        const Uint32 shown = (Uint32{got.r} << 16) | (Uint32{got.g} << 8) | got.b;
        if (shown != want) {
          char line[96];
          std::snprintf(line, sizeof line, "(%d, %d): %06x, expected %06x", x, y, shown, want);
          return std::string(line);
        }
      }
    }
    return std::string();
  };

  std::mt19937 random(23);
  auto pick = [&](int below) { return static_cast<int>(random() % static_cast<unsigned>(below)); };
  for (int step = 0; step < 400; ++step) {
    if (DrawRandomly(*window, plain, pick, kW, kH, false) >= 14) {
      window->Present();
      if (pick(3) == 0) {
        // Covered and uncovered, the compositor's output draws the window
        // anew from the buffer it holds, not only where the commit said.
        CoverAndUncover(server.Connection(), SDL_Rect{0, 0, kW, kH});
      }
      SDL_Surface* expected = plain.Compose();
      // The compositor shows a commit when it next draws its output: the
      // screen is read until it shows this one, or what it settled on
      // instead is told.
      std::string wrong = difference(expected);
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (!wrong.empty() && std::chrono::steady_clock::now() < deadline) {
        wrong = difference(expected);
      }
      ASSERT_EQ(wrong, "") << "step " << step;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(OnWayland, WaylandOutputTest,
                         testing::Values(e2e::Kind::kSway, e2e::Kind::kWeston),
                         [](const testing::TestParamInfo<e2e::Kind>& p) {
                           return std::string(p.param == e2e::Kind::kSway ? "Sway" : "Weston");
                         });

}  // namespace

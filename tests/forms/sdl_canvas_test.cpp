// The SDL back end's canvas on plain surfaces: no window, real pixels.
#include "forms/sdl/sdl_canvas.h"

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "forms/fonts/font_lookup.h"
#include "forms/form.h"

namespace {

using forms::sdl::SdlCanvas;

// The window layer over a bare canvas, so lines and text go through the same
// shared rules as in the program.
class CanvasBackend final : public forms::Backend {
 public:
  // Only a reference is kept, so the canvas must outlive this backend.
  explicit CanvasBackend(SdlCanvas& canvas) : canvas_(canvas) {}
  double ClientWidth() const override { return canvas_.Width(); }
  double ClientHeight() const override { return canvas_.Height(); }
  void Show() override {}
  void Clear(forms::Color c) override { canvas_.Clear(c); }
  forms::TextExtent MeasureText(std::string_view t, double p) override {
    return canvas_.MeasureText(t, p);
  }
  void DrawText(int x, int y, std::string_view t, double p, forms::Color c) override {
    canvas_.DrawText(x, y, t, p, c);
  }
  void FillRect(int x, int y, int w, int h, forms::Color c) override {
    canvas_.FillRect(x, y, w, h, c);
  }
  void AddPicture(const forms::Image& image) override { canvas_.AddPicture(image); }
  void PlacePicture(int id, int l, int t, bool v) override { canvas_.PlacePicture(id, l, t, v); }

 private:
  SdlCanvas& canvas_;
};

// A failed lookup is recorded with ADD_FAILURE, which lets the function go on and return a value:
// the test is marked failed but still runs, with an empty FontFile.
forms::fonts::FontFile WindowFont() {
  std::string why;
  auto font = forms::fonts::FindWindowFont(why);
  if (!font) ADD_FAILURE() << why;
  return font.value_or(forms::fonts::FontFile{});
}

struct Rgb {
  int r, g, b;
};

// Rows are stepped in bytes by the pitch, which may be larger than width * 4, and only then
// indexed as 32-bit pixels. The surface must therefore have four bytes per pixel, and x and y must
// lie inside it, as nothing checks them.
Rgb PixelAt(SDL_Surface* surface, int x, int y) {
  const auto* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
  Uint8 r, g, b;
  SDL_GetRGB(reinterpret_cast<const Uint32*>(row)[x], surface->format, &r, &g, &b);
  return {r, g, b};
}

class SdlCanvasTest : public testing::Test {
 protected:
  SdlCanvasTest()
      : canvas(std::make_unique<SdlCanvas>(200, 120, WindowFont())),
        backend(*canvas),
        form(backend) {
    form.SetDrawWidth(2);
  }
  // The surface is asked for anew at each read, so no pointer to it is held across later drawing.
  Rgb At(int x, int y) { return PixelAt(canvas->TakeDrawnSurface(), x, y); }

  // The order of these three members matters: backend refers to *canvas and form is built on
  // backend, so each is constructed after what it uses and destroyed before it.
  std::unique_ptr<SdlCanvas> canvas;
  CanvasBackend backend;
  forms::Form form;
};

TEST_F(SdlCanvasTest, ClsLeavesEveryPixelBlack) {
  // A colour with all three channels set goes down first, so black afterwards can only come from
  // Cls.
  canvas->FillRect(0, 0, 200, 120, forms::RGB(9, 99, 199));
  form.Cls();
  for (int y = 0; y < 120; ++y) {
    for (int x = 0; x < 200; ++x) {
      const Rgb p = At(x, y);
      ASSERT_EQ(p.r + p.g + p.b, 0) << x << "," << y;
    }
  }
}

TEST_F(SdlCanvasTest, PrintDrawsGlyphsInForeColorAndLeavesTheBackgroundAlone) {
  // Blue under red text keeps the two apart by channel: red shows the glyphs' share, blue the
  // background's, and green stays 0.
  canvas->FillRect(0, 0, 200, 120, forms::RGB(0, 0, 255));
  form.SetFontSize(24);
  form.SetForeColor(forms::RGB(255, 0, 0));
  form.SetCurrentX(10);
  form.SetCurrentY(10);
  // The text's box, widened where the face's glyphs reach beyond their
  // advances (an overhang): SDL_ttf's own size of the text, at the same 32 px.
  const forms::fonts::FontFile file = WindowFont();
  // 24 points at 96 dpi are 24 * 96 / 72 = 32 pixels.
  TTF_Font* face = TTF_OpenFontIndex(file.path.c_str(), 32, file.index);
  ASSERT_NE(face, nullptr) << TTF_GetError();
  TTF_SetFontKerning(face, 0);
  int inkWidth = 0, inkHeight = 0;
  ASSERT_EQ(TTF_SizeUTF8(face, "ЖA", &inkWidth, &inkHeight), 0) << TTF_GetError();
  TTF_CloseFont(face);
  const double width = std::max<double>(form.TextWidth("ЖA"), inkWidth);
  const double height = std::max<double>(form.TextHeight("ЖA"), inkHeight);
  form.Print("ЖA");
  int solid = 0;
  for (int y = 0; y < 120; ++y) {
    for (int x = 0; x < 200; ++x) {
      const Rgb p = At(x, y);
      const bool inside = x >= 10 && x < 10 + width && y >= 10 && y < 10 + height;
      if (!inside) {
        ASSERT_TRUE(p.r == 0 && p.g == 0 && p.b == 255) << x << "," << y;
        continue;
      }
      // Only the fore colour blended into the background: no box was filled.
      ASSERT_EQ(p.g, 0) << x << "," << y;
      // An edge pixel covered by a quarter is about r = 64, b = 191: the sum stays near 255, with
      // 2 allowed for rounding.
      ASSERT_NEAR(p.r + p.b, 255, 2) << x << "," << y;
      if (p.r == 255) ++solid;
    }
  }
  // Untouched blue also passes the checks in the loop, so this count is what proves that glyphs
  // were drawn.
  EXPECT_GT(solid, 40);
}

TEST_F(SdlCanvasTest, ALineIsTwoPixelsWide) {
  form.SetForeColor(forms::RGB(64, 64, 64));
  form.Line(20, 30, 60, 30);
  for (int x = 15; x < 66; ++x) {
    for (int y = 26; y < 35; ++y) {
      // The two-pixel pen covers a coordinate and the one before it: y = 30 gives rows 29 and 30,
      // and x from 20 to 60 gives columns 19 to 60. The loops scan a margin around that to catch
      // spill.
      const bool onLine = x >= 19 && x <= 60 && (y == 29 || y == 30);
      EXPECT_EQ(At(x, y).r, onLine ? 64 : 0) << x << "," << y;
    }
  }
}

TEST_F(SdlCanvasTest, AVisiblePictureLiesAboveTheCanvasAndAHiddenOneDoesNotShow) {
  forms::PictureBox& picture =
      form.AddPicture(forms::Image{10, 10, std::vector<std::uint32_t>(100, 0xFFFF0000u)});
  canvas->FillRect(0, 0, 200, 120, forms::RGB(255, 255, 255));
  picture.SetLeft(5);
  picture.SetTop(7);
  picture.SetVisible(true);
  // Drawing after the picture was shown still goes under it.
  canvas->FillRect(0, 0, 200, 120, forms::RGB(0, 255, 0));

  SDL_Surface* screen = SDL_CreateRGBSurfaceWithFormat(0, 200, 120, 32, SDL_PIXELFORMAT_RGB888);
  ASSERT_NE(screen, nullptr);
  canvas->Compose(screen);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 30; ++x) {
      // Left 5 and top 7 with a 10 by 10 picture give columns 5 to 14 and rows 7 to 16.
      const bool onPicture = x >= 5 && x < 15 && y >= 7 && y < 17;
      const Rgb p = PixelAt(screen, x, y);
      EXPECT_EQ(p.r, onPicture ? 255 : 0) << x << "," << y;
      EXPECT_EQ(p.g, onPicture ? 0 : 255) << x << "," << y;
    }
  }
  picture.SetVisible(false);
  // The same surface is composed again, so the canvas's green has to replace the red left at (9,
  // 9) by the first pass.
  canvas->Compose(screen);
  EXPECT_EQ(PixelAt(screen, 9, 9).g, 255);
  EXPECT_EQ(PixelAt(screen, 9, 9).r, 0);
  SDL_FreeSurface(screen);
}

TEST_F(SdlCanvasTest, PointsBecomePixelsAt96DpiAndWidthsAreSumsOfAdvances) {
  const forms::fonts::FontFile file = WindowFont();
  struct Case {
    double points;
    int pixels;
  };
  // Pixels are points * 96 / 72, so 8.25 points give exactly 11.
  for (const Case c : {Case{8.25, 11}, Case{24, 32}, Case{72, 96}}) {
    TTF_Font* reference = TTF_OpenFontIndex(file.path.c_str(), c.pixels, file.index);
    ASSERT_NE(reference, nullptr);
    int advance = 0;
    TTF_GlyphMetrics32(reference, 'A', nullptr, nullptr, nullptr, nullptr, &advance);
    form.SetFontSize(c.points);
    EXPECT_EQ(form.TextWidth("A"), advance) << c.points;
    EXPECT_EQ(form.TextHeight("A"), TTF_FontHeight(reference)) << c.points;
    // The Cyrillic letter takes two bytes in UTF-8: four bytes must count as three advances.
    EXPECT_EQ(form.TextWidth("Ж0A"), 3 * advance) << "a fixed-pitch face, " << c.points;
    TTF_CloseFont(reference);
  }
  // Broken UTF-8 is measured, not trusted.
  form.SetFontSize(24);
  // 0xD0 opens a two-byte sequence that never ends here; the next text stops after two bytes of
  // three.
  EXPECT_GT(form.TextWidth("\xD0"), 0);
  EXPECT_GT(form.TextWidth("a\xE2\x82"), 0);
}

}  // namespace

// The scale the program chooses on a desktop, by its own rules and its own
// measuring of its face, and its pictures found on the screen at that scale.
#include "tests/e2e/chosen_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "assets/assets.h"
#include "forms/device_scale.h"
#include "forms/fonts/font_lookup.h"
#include "forms/form.h"
#include "forms/pixels/canvas.h"
#include "screens/least_size.h"
#include "tests/support/played.h"

namespace e2e {
namespace {

// The program's own measuring of its face at any scale, as the SDL back end
// measures it: the pixel canvas's text behind the desktop scale.
class Measuring final : public forms::Backend {
 public:
  Measuring(double deviceWidth, double deviceHeight)
      : canvas_(16, 16, Face()), width_(deviceWidth), height_(deviceHeight) {}
  void SetScale(const forms::DeviceScale& scale) { scale_ = scale; }

  double ClientWidth() const override { return scale_.ToLogical(width_); }
  double ClientHeight() const override { return scale_.ToLogical(height_); }
  void Show() override {}
  void Clear(forms::Color) override {}
  forms::TextExtent MeasureText(std::string_view utf8, double points) override {
    return forms::LogicalCanvas<forms::PixelCanvas>(canvas_, scale_).MeasureText(utf8, points);
  }
  void DrawText(int, int, std::string_view, double, forms::Color) override {}
  void FillRect(int, int, int, int, forms::Color) override {}
  void AddPicture(const forms::Image&) override {}
  void PlacePicture(int, int, int, bool) override {}

 private:
  static forms::fonts::FontFile Face() {
    std::string why;
    const std::optional<forms::fonts::FontFile> font = forms::fonts::FindWindowFont(why);
    if (!font) throw std::runtime_error("no font to measure with: " + why);
    return *font;
  }

  forms::PixelCanvas canvas_;
  double width_;
  double height_;
  forms::DeviceScale scale_;
};

}  // namespace

ChosenScale ProgramsScale(const forms::DeviceScale& desktop, int width, int height) {
  Measuring backend(width, height);
  forms::Form form(backend);
  form.SetDrawWidth(2);
  screens::PictureArray picSq{};
  for (std::size_t i = 0; i < picSq.size(); ++i) picSq[i] = &form.AddPicture(Artwork()[i]);
  const forms::DeviceScale s =
      forms::FitScale(desktop, width, height, [&](const forms::DeviceScale& candidate) {
        backend.SetScale(candidate);
        return screens::LeastSize(form, picSq);
      });
  backend.SetScale(s);
  return {s.Factor(), screens::LeastSize(form, picSq)};
}

// Told by the colours: each
// picture has one channel that ramps, from 18 at its outer ring, the other
// two fixed (its pixels' averages at any scale keep them). The faint edges of
// the cells' light texts never hold one channel so far above the others.
std::optional<Rect> PictureOnScreen(const Shot& shot, int index, double s) {
  constexpr int kRamp = 12;  // below the outer ring's level, above any text's edge
  const auto isPicture = [&](Rgb p) {
    switch (index) {
      case 0:
        return p.g == 2 && p.b == 4 && p.r >= kRamp;
      case 1:
        return p.r == 4 && p.b == 4 && p.g >= kRamp;
      default:
        return p.r == 4 && p.g == 2 && p.b >= kRamp;
    }
  };
  int left = shot.area.w, top = shot.area.h, right = -1, bottom = -1;
  for (int y = 0; y < shot.area.h; ++y) {
    for (int x = 0; x < shot.area.w; ++x) {
      if (!isPicture(shot.At(x, y))) continue;
      left = std::min(left, x);
      top = std::min(top, y);
      right = std::max(right, x + 1);
      bottom = std::max(bottom, y + 1);
    }
  }
  if (right < 0) return std::nullopt;
  // The rings begin at the picture's top-left corner; its last column and row
  // are the dark margin. Each side is s times the artwork's, rounded.
  const int side = static_cast<int>(std::floor(assets::kPictureSide * s + 0.5));
  if (std::abs((right - left) - (assets::kPictureSide - 1) * s) > 2) return std::nullopt;
  return Rect{left, top, side, side};
}

}  // namespace e2e

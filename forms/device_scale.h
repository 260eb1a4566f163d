// The desktop's scale: the screens lay out in logical pixels, and a back end
// draws them in device pixels, s device pixels to a logical one. This is the
// one place where the two meet, for every back end that draws its own pixels.
#pragma once

#include <functional>
#include <string_view>

#include "forms/area.h"
#include "forms/color.h"
#include "forms/form.h"
#include "forms/image.h"

namespace forms {

class DeviceScale {
 public:
  // Scale 1: a device pixel is a logical pixel, and nothing is changed.
  DeviceScale() = default;
  // `factor` as the desktop gives it; see FromDpi for what is refused.
  explicit DeviceScale(double factor);
  // A desktop's dots per inch, of which 96 are scale 1.
  static DeviceScale FromDpi(double dpi);

  // Scales a desktop can mean. Below or above them the screens would be
  // nonsense, and above them the enlarged pictures alone would take
  // gigabytes; a factor outside is held at the nearer bound. Not a number,
  // zero or less means the desktop named no scale: 1.
  static constexpr double kSmallest = 0.5;
  static constexpr double kLargest = 8;

  double Factor() const { return factor_; }

  // A logical position in device pixels: the nearest whole one.
  int ToDevice(int logical) const;
  // A rectangle in device pixels. Its corner and its size are each rounded
  // on their own, so that equal sizes stay equal wherever they lie (every
  // line of the lattice is as wide as every other); a size that is not empty
  // stays at least one device pixel.
  Area ToDevice(int x, int y, int width, int height) const;
  // A device position, such as a click, in logical pixels (not rounded).
  double ToLogical(double device) const { return device / factor_; }
  // A text's extent measured at its device size, in logical pixels.
  TextExtent ToLogical(TextExtent device) const;
  // The size at which a text of `points` is rasterised: the device size, so
  // that text is as sharp at every scale as at 1.
  double DevicePoints(double points) const { return points * factor_; }

  // The picture as the device shows it: each side s times as long (rounded),
  // each device pixel the average of the picture's pixels under it, weighted
  // by how much of each it covers. At a whole-number scale every device pixel
  // lies inside one picture pixel, so this is exactly nearest neighbour and
  // the rings stay sharp; at 1.25 or 1.5 a ring keeps its share of the area
  // and an edge takes at most one mixed pixel, instead of rings that are one
  // pixel wide here and two there.
  Image Enlarge(const Image& image) const;

 private:
  double factor_ = 1;
};

// The desktop's scale, lowered where a device screen of `deviceWidth` x
// `deviceHeight` pixels would otherwise show fewer logical pixels than
// `leastAt` says the screens need (measured at the scale it is given: a
// face's extents change a little with the size it is rasterised at), but
// never below 1 by that: a screen too small for the layout at scale 1 shows
// it at 1, and a desktop's own scale at or below 1 stays as it is.
DeviceScale FitScale(const DeviceScale& desktop, double deviceWidth, double deviceHeight,
                     const std::function<ClientSize(const DeviceScale&)>& leastAt);

// A back end's canvas of device pixels as the screens see it, in logical
// pixels: what each drawing call of a Backend becomes at the desktop's scale.
// `Canvas` has the Backend's drawing calls (Width and Height for the client
// size), all in device pixels.
template <typename Canvas>
class LogicalCanvas {
 public:
  LogicalCanvas(Canvas& canvas, const DeviceScale& scale) : canvas_(canvas), scale_(scale) {}

  double Width() const { return scale_.ToLogical(canvas_.Width()); }
  double Height() const { return scale_.ToLogical(canvas_.Height()); }
  TextExtent MeasureText(std::string_view utf8, double points) {
    return scale_.ToLogical(canvas_.MeasureText(utf8, scale_.DevicePoints(points)));
  }
  void DrawText(int x, int y, std::string_view utf8, double points, Color color) {
    canvas_.DrawText(scale_.ToDevice(x), scale_.ToDevice(y), utf8, scale_.DevicePoints(points),
                     color);
  }
  void FillRect(int x, int y, int width, int height, Color color) {
    const Area rect = scale_.ToDevice(x, y, width, height);
    canvas_.FillRect(rect.x, rect.y, rect.w, rect.h, color);
  }
  void AddPicture(const Image& image) { canvas_.AddPicture(scale_.Enlarge(image)); }
  void PlacePicture(int id, int left, int top, bool visible) {
    canvas_.PlacePicture(id, scale_.ToDevice(left), scale_.ToDevice(top), visible);
  }

 private:
  Canvas& canvas_;
  const DeviceScale& scale_;
};

}  // namespace forms

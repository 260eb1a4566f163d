// What every back end that keeps a canvas of device pixels shares: the
// Backend's drawing calls at the desktop's scale, each handed to the canvas
// through the one rounding rule (DeviceScale). A back end adds its window
// (Show), its events and its loop; it sets the canvas once it has one, and
// the scale once it knows it.
#pragma once

#include <string_view>

#include "forms/color.h"
#include "forms/device_scale.h"
#include "forms/form.h"
#include "forms/image.h"

namespace forms {

// `Canvas` has the Backend's drawing calls in device pixels, and Width and
// Height for its size (see LogicalCanvas).
template <typename Canvas>
class ScaledBackend : public Backend {
 public:
  double ClientWidth() const override { return Logical().Width(); }
  double ClientHeight() const override { return Logical().Height(); }
  void Clear(Color color) override { target_->Clear(color); }
  TextExtent MeasureText(std::string_view utf8, double points) override {
    return Logical().MeasureText(utf8, points);
  }
  void DrawText(int x, int y, std::string_view utf8, double points, Color color) override {
    Logical().DrawText(x, y, utf8, points, color);
  }
  void FillRect(int x, int y, int width, int height, Color color) override {
    Logical().FillRect(x, y, width, height, color);
  }
  void AddPicture(const Image& image) override { Logical().AddPicture(image); }
  void PlacePicture(int id, int left, int top, bool visible) override {
    Logical().PlacePicture(id, left, top, visible);
  }

 protected:
  LogicalCanvas<Canvas> Logical() const { return {*target_, scale_}; }

  // The canvas the drawing calls go to, and the scale they are taken to.
  Canvas* target_ = nullptr;
  DeviceScale scale_;
};

}  // namespace forms

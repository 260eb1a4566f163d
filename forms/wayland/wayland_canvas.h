// The Wayland window's canvas: the pixel canvas at the output's device size
// and scale, made anew with the pictures enlarged for every new scale, and
// what changed since the compositor last got the window. The back end's
// drawing calls reach the canvas through ScaledBackend, by the canvas and
// the scale that this adapter keeps current for it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "forms/device_scale.h"
#include "forms/fonts/font_lookup.h"
#include "forms/form.h"
#include "forms/pixels/canvas.h"

namespace forms::wayland {

class WaylandCanvas {
 public:
  // Keeps `target` and `scale` (the back end's own, which its drawing calls
  // take) on the canvas and the scale it draws at. Finds the window's face;
  // without a usable one it ends the program with one line.
  WaylandCanvas(PixelCanvas*& target, DeviceScale& scale);
  ~WaylandCanvas();
  WaylandCanvas(const WaylandCanvas&) = delete;
  WaylandCanvas& operator=(const WaylandCanvas&) = delete;

  // The window's device size and scale. The first call, and any with a new
  // scale, makes the canvas anew, black, with the pictures enlarged for that
  // scale and where the screens put them; another size keeps what was drawn.
  // Either way the canvas is then taken as shown: what the compositor gets
  // next is what is drawn from now on.
  void Resize(int width, int height, const DeviceScale& scale);
  const DeviceScale& Scale() const { return scale_; }
  // The drawing calls measure at `scale` until the next Resize or call: for
  // trying the scales at which the screens would fit.
  void MeasureAt(const DeviceScale& scale) { scale_ = scale; }
  int DeviceWidth() const { return canvas_->Width(); }
  int DeviceHeight() const { return canvas_->Height(); }

  // The pictures as the screens give them and place them, kept for a canvas
  // made at another scale.
  void AddPicture(const Image& image);
  void PlacePicture(int id, int left, int top, bool visible);

  // What the compositor must get: the canvas's pixels with the pictures over
  // them (XRGB8888 rows of `stride` pixels) and the rectangles that changed
  // since the last call (none where nothing did).
  struct Changes {
    const std::uint32_t* pixels = nullptr;
    int stride = 0;
    std::vector<Area> changed;
  };
  Changes TakeChanges();

 private:
  // A black canvas of `width` x `height` with every picture on it, enlarged
  // for the scale.
  void Make(int width, int height);
  LogicalCanvas<PixelCanvas> Logical() const { return {*canvas_, scale_}; }

  PixelCanvas*& target_;
  DeviceScale& scale_;
  fonts::FontFile font_;
  std::unique_ptr<PixelCanvas> canvas_;
  std::vector<Image> images_;
  std::vector<std::optional<std::tuple<int, int, bool>>> places_;
  bool shown_ = false;  // Resize has given the window's size
};

}  // namespace forms::wayland

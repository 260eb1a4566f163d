// The Wayland window's canvas: the screens' drawing calls in logical pixels,
// drawn in device pixels at the output's scale, and what changed since the
// compositor last got the window. The one file of this back end that knows
// the pixel canvas's own calls.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

#include "forms/device_scale.h"
#include "forms/form.h"
#include "forms/tiles.h"

namespace forms::wayland {

class WaylandCanvas {
 public:
  // Finds the window's face; without a usable one it ends the program with
  // one line.
  WaylandCanvas();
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
  // MeasureText (and Width and Height) at `scale` until the next Resize or
  // call: for trying the scales at which the screens would fit.
  void MeasureAt(const DeviceScale& scale) { scale_ = scale; }
  int DeviceWidth() const;
  int DeviceHeight() const;

  double Width() const;
  double Height() const;
  void Clear(Color color);
  TextExtent MeasureText(std::string_view utf8, double points);
  void DrawText(int x, int y, std::string_view utf8, double points, Color color);
  void FillRect(int x, int y, int width, int height, Color color);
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
  struct Impl;
  std::unique_ptr<Impl> impl_;
  DeviceScale scale_;
};

}  // namespace forms::wayland

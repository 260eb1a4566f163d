// The Wayland window's canvas on the shared pixel canvas: nothing of SDL's
// video part is started.
#include "forms/wayland/wayland_canvas.h"

#include <string>
#include <utility>

#include "forms/fatal.h"

namespace forms::wayland {

WaylandCanvas::WaylandCanvas(PixelCanvas*& target, DeviceScale& scale)
    : target_(target), scale_(scale) {
  std::string why;
  std::optional<fonts::FontFile> font = fonts::FindWindowFont(why);
  if (!font) Die("no usable font", Said(why));
  font_ = std::move(*font);
  // Before the window is shown nothing is drawn, but a measure may come: a
  // canvas of one pixel at scale 1.
  scale_ = DeviceScale();
  Make(1, 1);
}

WaylandCanvas::~WaylandCanvas() {
  target_ = nullptr;
}

void WaylandCanvas::Make(int width, int height) {
  target_ = nullptr;
  canvas_.reset();
  canvas_ = std::make_unique<PixelCanvas>(width, height, font_);
  target_ = canvas_.get();
  for (std::size_t id = 0; id < images_.size(); ++id) {
    Logical().AddPicture(images_[id]);
    if (const auto& place = places_[id]) {
      const auto [left, top, visible] = *place;
      Logical().PlacePicture(static_cast<int>(id), left, top, visible);
    }
  }
}

void WaylandCanvas::Resize(int width, int height, const DeviceScale& scale) {
  const bool anew = !shown_ || scale.Factor() != scale_.Factor();
  shown_ = true;
  scale_ = scale;
  if (anew) {
    Make(width, height);
    // The buffers of this size are made black, as the new canvas is; after
    // a size change what was drawn is sent again in full.
    canvas_->ChangesShown();
  } else {
    canvas_->Resize(width, height);
  }
}

void WaylandCanvas::AddPicture(const Image& image) {
  images_.push_back(image);
  places_.emplace_back();
  Logical().AddPicture(image);
}

void WaylandCanvas::PlacePicture(int id, int left, int top, bool visible) {
  places_.at(static_cast<std::size_t>(id)) = std::make_tuple(left, top, visible);
  Logical().PlacePicture(id, left, top, visible);
}

WaylandCanvas::Changes WaylandCanvas::TakeChanges() {
  Changes changes;
  const PixelRows& shown = canvas_->WithPictures();
  changes.pixels = shown.pixels;
  changes.stride = static_cast<int>(shown.pitch / 4);
  if (!canvas_->TakeDirty()) return changes;
  changes.changed = canvas_->Changed();
  canvas_->ChangesShown();
  return changes;
}

}  // namespace forms::wayland

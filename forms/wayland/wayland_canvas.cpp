// The Wayland window's canvas on the SDL back end's pixel canvas (its plain
// surface: nothing of SDL's video part is started).
#include "forms/wayland/wayland_canvas.h"

#include <string>

#include "forms/fatal.h"
#include "forms/sdl/font_lookup.h"
#include "forms/sdl/sdl_canvas.h"

namespace forms::wayland {
namespace {

// Each changed rectangle is copied into a buffer and named to the compositor
// as damage: few enough that neither costs, many enough that a line of text
// beside the credit is not sent as the whole screen between them.
constexpr std::size_t kMostAreas = 64;

}  // namespace

struct WaylandCanvas::Impl {
  sdl::FontFile font;
  std::unique_ptr<sdl::SdlCanvas> canvas;
  // The pictures as the screens gave them, and where they put them: a new
  // scale enlarges them anew.
  std::vector<Image> images;
  std::vector<std::optional<std::tuple<int, int, bool>>> places;

  // A black canvas with every picture on it, enlarged for `scale`.
  void Make(int width, int height, const DeviceScale& scale) {
    canvas = std::make_unique<sdl::SdlCanvas>(width, height, font);
    LogicalCanvas<sdl::SdlCanvas> logical(*canvas, scale);
    for (std::size_t id = 0; id < images.size(); ++id) {
      logical.AddPicture(images[id]);
      if (const auto& place = places[id]) {
        const auto [left, top, visible] = *place;
        logical.PlacePicture(static_cast<int>(id), left, top, visible);
      }
    }
  }

  // Before the window is shown (nothing is drawn then, but a measure may
  // come): a canvas of one pixel at scale 1.
  sdl::SdlCanvas& Canvas() {
    if (!canvas) Make(1, 1, DeviceScale());
    return *canvas;
  }
  bool shown = false;  // Resize has given the window's size
};

WaylandCanvas::WaylandCanvas() : impl_(std::make_unique<Impl>()) {
  std::string why;
  std::optional<sdl::FontFile> font = sdl::FindWindowFont(why);
  if (!font) Die("no usable font", why.c_str());
  impl_->font = std::move(*font);
}

WaylandCanvas::~WaylandCanvas() = default;

void WaylandCanvas::Resize(int width, int height, const DeviceScale& scale) {
  const bool anew = !impl_->shown || scale.Factor() != scale_.Factor();
  impl_->shown = true;
  scale_ = scale;
  if (anew) {
    impl_->Make(width, height, scale_);
  } else {
    impl_->canvas->Resize(width, height);
  }
  // The buffers of this size are made black, as the new canvas is; after a
  // size change what was drawn is sent again in full.
  if (anew) impl_->canvas->TakeChangedAreas(kMostAreas);
}

int WaylandCanvas::DeviceWidth() const {
  return impl_->Canvas().Width();
}
int WaylandCanvas::DeviceHeight() const {
  return impl_->Canvas().Height();
}

double WaylandCanvas::Width() const {
  return scale_.ToLogical(impl_->Canvas().Width());
}
double WaylandCanvas::Height() const {
  return scale_.ToLogical(impl_->Canvas().Height());
}

void WaylandCanvas::Clear(Color color) {
  impl_->Canvas().Clear(color);
}
TextExtent WaylandCanvas::MeasureText(std::string_view utf8, double points) {
  return LogicalCanvas<sdl::SdlCanvas>(impl_->Canvas(), scale_).MeasureText(utf8, points);
}
void WaylandCanvas::DrawText(int x, int y, std::string_view utf8, double points, Color color) {
  LogicalCanvas<sdl::SdlCanvas>(impl_->Canvas(), scale_).DrawText(x, y, utf8, points, color);
}
void WaylandCanvas::FillRect(int x, int y, int width, int height, Color color) {
  LogicalCanvas<sdl::SdlCanvas>(impl_->Canvas(), scale_).FillRect(x, y, width, height, color);
}
void WaylandCanvas::AddPicture(const Image& image) {
  impl_->images.push_back(image);
  impl_->places.emplace_back();
  if (impl_->canvas) LogicalCanvas<sdl::SdlCanvas>(*impl_->canvas, scale_).AddPicture(image);
}
void WaylandCanvas::PlacePicture(int id, int left, int top, bool visible) {
  impl_->places.at(static_cast<std::size_t>(id)) = std::make_tuple(left, top, visible);
  if (impl_->canvas) {
    LogicalCanvas<sdl::SdlCanvas>(*impl_->canvas, scale_).PlacePicture(id, left, top, visible);
  }
}

WaylandCanvas::Changes WaylandCanvas::TakeChanges() {
  Changes changes;
  sdl::SdlCanvas& canvas = impl_->Canvas();
  const SDL_Surface* shown = canvas.WithPictures();
  changes.pixels = static_cast<const std::uint32_t*>(shown->pixels);
  changes.stride = shown->pitch / 4;
  if (!canvas.TakeDirty()) return changes;
  changes.changed = canvas.TakeChangedAreas(kMostAreas);
  return changes;
}

}  // namespace forms::wayland

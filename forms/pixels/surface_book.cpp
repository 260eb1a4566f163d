// A canvas's knowledge of its surface: the rectangles and squares drawn and
// changed, and the pictures' places.
#include "forms/pixels/surface_book.h"

#include <algorithm>

namespace forms {

// Two maps of squares, what was drawn since the last clear and what changed since the last
// showing, each go with a list of the rectangles themselves. Drawing marks both, a clear carries
// the drawn over into the changed, and a showing empties the changed. The clear colour and the
// pictures outlive a reset.
void SurfaceBook::Reset(int width, int height, bool drawn) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  drawn_.Reset(width_, height_, drawn);
  changed_.Reset(width_, height_, true);
  drawnMarks_.Set({});
  drawnMarks_.Add(drawn ? Whole() : Area{});
  changedMarks_.Set({Whole()});
  dirty_ = true;
}

std::vector<Area> SurfaceBook::Clear(std::uint32_t pixel) {
  dirty_ = true;
  if (pixel != clearPixel_) {
    clearPixel_ = pixel;
    drawn_.SetAll(false);
    drawnMarks_.Set({});
    ChangedAll();
    return {Whole()};
  }
  // Everywhere else the surface holds this colour since the last clear.
  std::vector<Area> areas = Covering(drawn_, drawnMarks_);
  // What was drawn turns to the clear colour, so it has changed too; this must come before drawn_
  // is emptied.
  changed_.Add(drawn_);
  // A forgotten list names no rectangles, so the changed list is forgotten with it: cutting to it
  // would lose these squares.
  if (!drawnMarks_.kept) changedMarks_.Forget();
  // With 300 rectangles in each list, the 213th added here finds 512 kept, and the changed list is
  // forgotten.
  for (const Area& area : drawnMarks_.areas) changedMarks_.Add(area);
  drawn_.SetAll(false);
  drawnMarks_.Set({});
  return areas;
}

Area SurfaceBook::Whole() const {
  return Area{0, 0, width_, height_};
}

void SurfaceBook::Mark(Tiles& tiles, Marks& marks, const Area& area) {
  tiles.Mark(area);
  marks.Add(Intersection(area, Whole()));
}

std::vector<Area> SurfaceBook::Covering(const Tiles& tiles, const Marks& marks) const {
  std::vector<Area> areas = tiles.Covering(kMostAreas);
  // A forgotten list is empty though its squares are marked, so whole squares are given then.
  if (cut_ && marks.kept) Tighten(areas, marks.areas);
  return areas;
}

void SurfaceBook::Drawn(const Area& area) {
  Mark(drawn_, drawnMarks_, area);
  Mark(changed_, changedMarks_, area);
  dirty_ = true;
}

void SurfaceBook::Changed(const Area& area) {
  Mark(changed_, changedMarks_, area);
}

void SurfaceBook::Unknown() {
  drawn_.SetAll(true);
  drawnMarks_.Set({Whole()});
  ChangedAll();
}

void SurfaceBook::ChangedAll() {
  changed_.SetAll(true);
  changedMarks_.Set({Whole()});
}

std::vector<Area> SurfaceBook::Changed() const {
  return Covering(changed_, changedMarks_);
}

void SurfaceBook::ChangesShown() {
  changed_.SetAll(false);
  changedMarks_.Set({});
}

int SurfaceBook::AddPicture(int width, int height) {
  pictures_.push_back(Picture{Area{0, 0, width, height}, false});
  return static_cast<int>(pictures_.size()) - 1;
}

bool SurfaceBook::PlacePicture(int id, int left, int top, bool visible) {
  Picture& picture = pictures_.at(static_cast<std::size_t>(id));
  if (picture.place.x == left && picture.place.y == top && picture.visible == visible) {
    return false;
  }
  // The old place is marked before it is overwritten, the new one after; a hidden picture marks
  // nothing.
  if (picture.visible) Changed(picture.place);
  picture.place.x = left;
  picture.place.y = top;
  picture.visible = visible;
  if (picture.visible) Changed(picture.place);
  dirty_ = true;
  return true;
}

std::vector<Area> SurfaceBook::TakeChanged() {
  std::vector<Area> areas = Changed();
  ChangesShown();
  return areas;
}

Area SurfaceBook::TakeChangedSpan() {
  Area span;
  for (const Area& area : changed_.Exact(true)) span = Bounds(span, area);
  ChangesShown();
  return span;
}

}  // namespace forms

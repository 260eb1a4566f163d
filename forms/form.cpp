// The platform-independent rules of the window: text position, pen, lines,
// pictures and the delivery of events.
#include "forms/form.h"

#include <cmath>
#include <utility>

namespace forms {
namespace {

// Positions arrive in floating point; a pixel is the nearest whole one.
int Pixel(double v) {
  return static_cast<int>(std::floor(v + 0.5));
}

}  // namespace

PictureBox::PictureBox(Form& form, Backend& backend, int id, int width, int height)
    : form_(&form), backend_(&backend), id_(id), width_(width), height_(height) {}

void PictureBox::SetLeft(double left) {
  left_ = left;
  Sync();
}

void PictureBox::SetTop(double top) {
  top_ = top;
  Sync();
}

void PictureBox::SetVisible(bool visible) {
  visible_ = visible;
  Sync();
}

bool PictureBox::Contains(double x, double y) const {
  return x >= left_ && x < left_ + width_ && y >= top_ && y < top_ + height_;
}

void PictureBox::Sync() {
  // The back end places only pictures whose pixels it has.
  form_->HandPictures();
  backend_->PlacePicture(id_, Pixel(left_), Pixel(top_), visible_);
}

Form::Form(Backend& backend) : backend_(backend) {}

void Form::Cls() {
  backend_.Clear(kBackColor);
  currentX_ = 0;
  currentY_ = 0;
}

void Form::Print(std::string_view text) {
  backend_.DrawText(Pixel(currentX_), Pixel(currentY_), text, fontSize_, foreColor_);
  currentX_ = 0;
  currentY_ += backend_.MeasureText(text, fontSize_).height;
}

double Form::TextWidth(std::string_view text) {
  return backend_.MeasureText(text, fontSize_).width;
}

double Form::TextHeight(std::string_view text) {
  return backend_.MeasureText(text, fontSize_).height;
}

// The pen is a DrawWidth square centred on each point of the line; for an even
// width the extra pixel falls to the left and above.
void Form::Stamp(int x, int y) {
  const int half = drawWidth_ / 2;
  backend_.FillRect(x - half, y - half, drawWidth_, drawWidth_, foreColor_);
}

void Form::Line(double x1, double y1, double x2, double y2, LineOption option) {
  if (option == LineOption::kBox) {
    Line(x1, y1, x2, y1);
    Line(x2, y1, x2, y2);
    Line(x2, y2, x1, y2);
    Line(x1, y2, x1, y1);
    return;
  }
  int ax = Pixel(x1), ay = Pixel(y1), bx = Pixel(x2), by = Pixel(y2);
  const int half = drawWidth_ / 2;
  if (ax == bx || ay == by) {
    // Straight lines are one rectangle: the stamps of all their points.
    if (ax > bx) std::swap(ax, bx);
    if (ay > by) std::swap(ay, by);
    backend_.FillRect(ax - half, ay - half, bx - ax + drawWidth_, by - ay + drawWidth_, foreColor_);
    return;
  }
  // Bresenham, stamping the pen at every point.
  const int dx = std::abs(bx - ax), sx = ax < bx ? 1 : -1;
  const int dy = -std::abs(by - ay), sy = ay < by ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    Stamp(ax, ay);
    if (ax == bx && ay == by) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      ax += sx;
    }
    if (e2 <= dx) {
      err += dx;
      ay += sy;
    }
  }
}

PictureBox& Form::AddPicture(const Image& image) {
  const bool inTurn = handed_ == waiting_.size();
  PictureBox& picture = AddPicture({image.width, image.height, [image] { return image; }});
  if (inTurn) HandPictures();
  return picture;
}

PictureBox& Form::AddPicture(PictureSource source) {
  const int id = static_cast<int>(pictures_.size());
  waiting_.push_back(std::move(source.pixels));
  pictures_.push_back(std::unique_ptr<PictureBox>(
      new PictureBox(*this, backend_, id, source.width, source.height)));
  return *pictures_.back();
}

void Form::HandPictures() {
  while (handed_ < waiting_.size()) {
    // Taken out first: the pixels' maker and what it holds go once used.
    const std::function<Image()> pixels = std::move(waiting_[handed_]);
    waiting_[handed_] = nullptr;
    ++handed_;
    backend_.AddPicture(pixels());
  }
}

int Form::PictureAt(double x, double y) const {
  for (int i = PictureCount() - 1; i >= 0; --i) {
    const PictureBox& picture = *pictures_[static_cast<std::size_t>(i)];
    if (picture.Visible() && picture.Contains(x, y)) return i;
  }
  return -1;
}

void Form::RaiseLoad(FormEvents& events) {
  if (loaded_ || ended_) return;
  loaded_ = true;
  events.Load();
}

void Form::RaiseKeyDown(FormEvents& events, std::int16_t keyCode, int shift) {
  if (ended_) return;
  events.KeyDown(keyCode, shift);
}

void Form::RaiseMouseDown(double x, double y, MouseButton button) {
  if (button != MouseButton::kLeft) return;
  pressedPicture_ = ended_ ? -1 : PictureAt(x, y);
}

void Form::RaiseMouseUp(FormEvents& events, double x, double y, MouseButton button) {
  if (button != MouseButton::kLeft) return;
  const int pressed = pressedPicture_;
  pressedPicture_ = -1;
  if (ended_ || pressed < 0 || PictureAt(x, y) != pressed) return;
  events.PictureClick(static_cast<std::int16_t>(pressed));
}

void Form::RaiseResize(FormEvents& events) {
  if (!loaded_ || ended_) return;
  events.Resize();
}

}  // namespace forms

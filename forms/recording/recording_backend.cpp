// The recording back end: measures by fixed metrics, draws into a log.
#include "forms/recording/recording_backend.h"

#include <sstream>

namespace forms {

int CodePoints(std::string_view utf8) {
  int count = 0;
  for (const char c : utf8) {
    // UTF-8 continuation bytes have the form 10xxxxxx, so only a character's first byte counts:
    // "Ж" is 0xD0 0x96, and 0x96 & 0xC0 gives 0x80 and is skipped.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

std::string Describe(const Op& op) {
  std::ostringstream out;
  const auto rgb = [&] {
    // The int conversion makes a channel print as a number even if its type is a character type.
    out << " rgb(" << int{op.color.r} << "," << int{op.color.g} << "," << int{op.color.b} << ")";
  };
  switch (op.kind) {
    case Op::Kind::kClear:
      out << "clear";
      rgb();
      break;
    case Op::Kind::kText:
      out << "text (" << op.x << "," << op.y << ") " << op.points << "pt \"" << op.text << "\"";
      rgb();
      break;
    case Op::Kind::kRect:
      out << "rect (" << op.x << "," << op.y << ") " << op.width << "x" << op.height;
      rgb();
      break;
    case Op::Kind::kPlacePicture:
      out << "picture " << op.picture << " (" << op.x << "," << op.y << ")"
          << (op.visible ? " visible" : " hidden");
      break;
  }
  return out.str();
}

void RecordingBackend::Clear(Color color) {
  ops_.push_back({.kind = Op::Kind::kClear, .color = color});
}

TextExtent RecordingBackend::MeasureText(std::string_view utf8, double points) {
  ++measures_;
  // Sizes match by exact double value; one never set at 14 points gives 14 per character and a
  // height of 28.
  const auto it = metrics_.find(points);
  const Metric metric = it != metrics_.end() ? it->second : Metric{points, 2 * points};
  // An exact width replaces only the computed width; the height still comes from the size's
  // metric.
  const auto exact = widths_.find({points, std::string(utf8)});
  const double width = exact != widths_.end() ? exact->second : metric.charWidth * CodePoints(utf8);
  return {width, metric.lineHeight};
}

void RecordingBackend::DrawText(int x, int y, std::string_view utf8, double points, Color color) {
  // The log outlives the call, so it keeps its own copy of the viewed text.
  ops_.push_back({.kind = Op::Kind::kText,
                  .x = x,
                  .y = y,
                  .text = std::string(utf8),
                  .points = points,
                  .color = color});
}

void RecordingBackend::FillRect(int x, int y, int width, int height, Color color) {
  // Designated initialisers must follow Op's declaration order; fields left out keep their
  // defaults, such as picture -1.
  ops_.push_back(
      {.kind = Op::Kind::kRect, .x = x, .y = y, .width = width, .height = height, .color = color});
}

void RecordingBackend::PlacePicture(int id, int left, int top, bool visible) {
  // Hidden placements are logged too, with left and top stored as x and y.
  ops_.push_back(
      {.kind = Op::Kind::kPlacePicture, .x = left, .y = top, .picture = id, .visible = visible});
}

}  // namespace forms

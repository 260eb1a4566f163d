// A back end for tests: fixed metrics that a test chooses, and a log of every
// drawing operation and picture change, so a test can assert the exact
// coordinates that the screens' formulas give.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "forms/form.h"

namespace forms {

struct Op {
  enum class Kind { kClear, kText, kRect, kPlacePicture };
  Kind kind = Kind::kClear;
  int x = 0;
  int y = 0;
  int width = 0;   // kRect
  int height = 0;  // kRect
  std::string text{};
  double points = 0;
  Color color{};
  int picture = -1;  // kPlacePicture
  bool visible = false;
};

std::string Describe(const Op& op);

class RecordingBackend final : public Backend {
 public:
  RecordingBackend(double clientWidth, double clientHeight)
      : width_(clientWidth), height_(clientHeight) {}

  // Every character of a text at `points` is `charWidth` wide; every text is
  // `lineHeight` high. Sizes never set measure points wide and 2 x points high.
  void SetMetrics(double points, double charWidth, double lineHeight) {
    metrics_[points] = {charWidth, lineHeight};
  }
  // Gives one exact text its own width at `points`, for layouts that need
  // fractional sums.
  void SetTextWidth(double points, std::string text, double width) {
    widths_[{points, std::move(text)}] = width;
  }
  void SetClientSize(double width, double height) {
    width_ = width;
    height_ = height;
  }

  const std::vector<Op>& Ops() const { return ops_; }
  void ClearLog() { ops_.clear(); }
  bool Shown() const { return shown_; }
  int MeasureCount() const { return measures_; }

  double ClientWidth() const override { return width_; }
  double ClientHeight() const override { return height_; }
  void Show() override { shown_ = true; }
  void Clear(Color color) override;
  TextExtent MeasureText(std::string_view utf8, double points) override;
  void DrawText(int x, int y, std::string_view utf8, double points, Color color) override;
  void FillRect(int x, int y, int width, int height, Color color) override;
  // A test reads where the pictures stand from the log; their pixels are not
  // needed.
  void AddPicture(const Image&) override {}
  void PlacePicture(int id, int left, int top, bool visible) override;

 private:
  struct Metric {
    double charWidth;
    double lineHeight;
  };
  double width_;
  double height_;
  std::map<double, Metric> metrics_;
  std::map<std::pair<double, std::string>, double> widths_;
  std::vector<Op> ops_;
  bool shown_ = false;
  int measures_ = 0;
};

// Counts code points, not bytes: a Cyrillic letter is one character wide.
int CodePoints(std::string_view utf8);

}  // namespace forms

// The window that the screens draw on: the vocabulary of a classic forms
// runtime (Cls, Print, CurrentX, TextWidth, Line, pictures, End) over a small
// Backend that supplies raw pixels. Every rule that does not depend on the
// platform lives here, once; a back end only clears, measures, draws and shows.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "forms/color.h"
#include "forms/image.h"

namespace forms {

struct TextExtent {
  double width = 0;
  double height = 0;
};

// A client area's size in logical pixels.
struct ClientSize {
  double width = 0;
  double height = 0;
};

// Raw primitives of one platform. Coordinates are pixels of the client area,
// origin top-left, y down. Text is placed by its top-left corner.
class Backend {
 public:
  virtual ~Backend() = default;

  virtual double ClientWidth() const = 0;
  virtual double ClientHeight() const = 0;
  // Makes the window visible; its client size is final once this returns.
  virtual void Show() = 0;

  virtual void Clear(Color color) = 0;
  // Width is the sum of the glyphs' advances (what layout needs), height the
  // font's line height; both at `points` (96 dpi).
  virtual TextExtent MeasureText(std::string_view utf8, double points) = 0;
  // Draws the glyphs only: the background around them stays as it was.
  virtual void DrawText(int x, int y, std::string_view utf8, double points, Color color) = 0;
  virtual void FillRect(int x, int y, int width, int height, Color color) = 0;

  // Pictures lie above everything drawn on the surface. `id` is the order in
  // which they were added, from 0.
  virtual void AddPicture(const Image& image) = 0;
  virtual void PlacePicture(int id, int left, int top, bool visible) = 0;
};

// Bits of the `shift` argument of KeyDown.
inline constexpr int kShiftMask = 1;
inline constexpr int kCtrlMask = 2;
inline constexpr int kAltMask = 4;

// The `shift` argument for the modifiers held, whichever platform told them.
constexpr int ShiftBits(bool shift, bool ctrl, bool alt) {
  return (shift ? kShiftMask : 0) | (ctrl ? kCtrlMask : 0) | (alt ? kAltMask : 0);
}

inline constexpr std::int16_t kKeyReturn = 13;
inline constexpr std::int16_t kKeyEscape = 27;

// The mouse button of a press or a release, as every platform tells it.
enum class MouseButton { kLeft, kMiddle, kRight, kOther };

// The handlers of a form. The back end calls them one at a time, each to its
// end, and shows the result after each returns.
class FormEvents {
 public:
  virtual ~FormEvents() = default;
  // The least client size on which the form shows everything whole and
  // nothing over anything else, measured with the window's text as it is
  // now. A back end that chooses its own scale keeps the window at least this
  // large where the desktop's scale leaves room. 0 x 0: no such need.
  virtual ClientSize LeastClientSize() { return {}; }

  virtual void Load() = 0;
  virtual void KeyDown(std::int16_t keyCode, int shift) = 0;
  // `index` is the picture's place in the order the pictures were added.
  virtual void PictureClick(std::int16_t index) = 0;
  // The window's size or scale changed after the first drawing: the screen
  // that is up is drawn anew for the new size.
  virtual void Resize() {}
};

class Form;

// A picture known at once by its size, its pixels made only when the window
// needs them: decoding them is work the first screen does not need.
struct PictureSource {
  int width = 0;
  int height = 0;
  std::function<Image()> pixels;
};

class PictureBox {
 public:
  double Left() const { return left_; }
  double Top() const { return top_; }
  double Width() const { return width_; }
  double Height() const { return height_; }
  bool Visible() const { return visible_; }
  void SetLeft(double left);
  void SetTop(double top);
  void SetVisible(bool visible);

  bool Contains(double x, double y) const;

 private:
  friend class Form;
  PictureBox(Form& form, Backend& backend, int id, int width, int height);
  void Sync();

  Form* form_;
  Backend* backend_;
  int id_;
  double left_ = 0;
  double top_ = 0;
  double width_;
  double height_;
  bool visible_ = false;
};

enum class LineOption { kLine, kBox };

class Form {
 public:
  explicit Form(Backend& backend);
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  void Show() { backend_.Show(); }

  // Clears to the back colour (black) and puts the text position home.
  void Cls();
  // Draws `text` at (CurrentX, CurrentY) in ForeColor, then moves the text
  // position to the start of the next line.
  void Print(std::string_view text);
  double TextWidth(std::string_view text);
  double TextHeight(std::string_view text);
  double ScaleWidth() const { return backend_.ClientWidth(); }
  double ScaleHeight() const { return backend_.ClientHeight(); }

  double CurrentX() const { return currentX_; }
  double CurrentY() const { return currentY_; }
  void SetCurrentX(double x) { currentX_ = x; }
  void SetCurrentY(double y) { currentY_ = y; }

  Color ForeColor() const { return foreColor_; }
  void SetForeColor(Color color) { foreColor_ = color; }
  Color BackColor() const { return kBackColor; }
  double FontSize() const { return fontSize_; }
  void SetFontSize(double points) { fontSize_ = points; }
  int DrawWidth() const { return drawWidth_; }
  void SetDrawWidth(int width) { drawWidth_ = width < 1 ? 1 : width; }

  // A line DrawWidth pixels wide in ForeColor, both ends included; kBox draws
  // the outline of the rectangle with those opposite corners. Lines and texts
  // always put the pen's colour down as it is: no other drawing mode exists.
  void Line(double x1, double y1, double x2, double y2, LineOption option = LineOption::kLine);

  // Picture controls, in the order added; their index is the click's index.
  // Pixels at hand go to the back end at once, unless a picture added before
  // still waits for its own.
  PictureBox& AddPicture(const Image& image);
  // The pixels are asked for by HandPictures, or when the picture is first
  // placed, whichever comes first.
  PictureBox& AddPicture(PictureSource source);
  int PictureCount() const { return static_cast<int>(pictures_.size()); }
  // Makes the pixels of every picture still waiting and hands them to the
  // back end, in the order added. A back end calls it once its first screen
  // is shown and before it delivers the first input, so that the start does
  // not wait for the pictures and no handler does either.
  void HandPictures();

  // Ends the program: once called, no handler runs again.
  void End() { ended_ = true; }
  bool Ended() const { return ended_; }

  // Event entry points for back ends, which hand on whatever the platform
  // tells. They hold the rules that do not depend on the platform: nothing
  // is delivered after End, Load only once, and a click is the left button
  // pressed and released on the same visible picture; other buttons do
  // nothing at all.
  void RaiseLoad(FormEvents& events);
  void RaiseKeyDown(FormEvents& events, std::int16_t keyCode, int shift);
  void RaiseMouseDown(double x, double y, MouseButton button = MouseButton::kLeft);
  void RaiseMouseUp(FormEvents& events, double x, double y,
                    MouseButton button = MouseButton::kLeft);
  // Once the back end's client size and scale have their new values.
  void RaiseResize(FormEvents& events);

  static constexpr Color kBackColor = RGB(0, 0, 0);
  static constexpr double kDesignFontSize = 8.25;

 private:
  // The topmost visible picture under (x, y), or -1.
  int PictureAt(double x, double y) const;
  void Stamp(int x, int y);

  Backend& backend_;
  std::vector<std::unique_ptr<PictureBox>> pictures_;
  // The pixels of the pictures not yet handed to the back end, which has the
  // first `handed_` of them.
  std::vector<std::function<Image()>> waiting_;
  std::size_t handed_ = 0;
  double currentX_ = 0;
  double currentY_ = 0;
  Color foreColor_ = RGB(255, 255, 255);
  double fontSize_ = kDesignFontSize;
  int drawWidth_ = 1;
  bool loaded_ = false;
  bool ended_ = false;
  int pressedPicture_ = -1;
};

}  // namespace forms

// The browser back end: a canvas that fills the page is the persistent
// surface, drawn in device pixels (devicePixelRatio of them to a CSS pixel)
// through the device scale every back end shares (the ratio, lowered where the
// page is too small for the layout at it), and a second canvas above
// it holds the pictures, enlarged as the desktop enlarges them. Texts are
// laid out from the face's own metrics, never from the engine's. A page has
// no loop to block in: Start raises Load once the face is ready and returns,
// and from then on each key press, click or change of the page's size runs
// one handler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "forms/device_scale.h"
#include "forms/form.h"
#include "forms/web/web_text.h"

namespace forms::web {

struct PageOptions {
  const char* title = "";
  // The image files of the pictures, relative to the page, in the order in
  // which the form adds them.
  std::vector<std::string> pictureFiles;
};

// The page's canvas in device pixels, with the drawing calls of a Backend:
// what the device scale's LogicalCanvas draws on.
class PageCanvas {
 public:
  double Width() const;
  double Height() const;
  TextExtent MeasureText(std::string_view utf8, double points) const;
  void DrawText(int x, int y, std::string_view utf8, double points, Color color);
  void FillRect(int x, int y, int width, int height, Color color);

  // The face the page draws in, once it is known.
  void SetFace(const FaceMetrics& face) { face_ = face; }

 private:
  FaceMetrics face_ = BuiltInFace();
};

class WebBackend final : public Backend {
 public:
  // Titles the page and lays a black canvas over all of it.
  explicit WebBackend(PageOptions options);
  WebBackend(const WebBackend&) = delete;
  WebBackend& operator=(const WebBackend&) = delete;

  double ClientWidth() const override;
  double ClientHeight() const override;
  void Show() override;
  void Clear(Color color) override;
  TextExtent MeasureText(std::string_view utf8, double points) override;
  void DrawText(int x, int y, std::string_view utf8, double points, Color color) override;
  void FillRect(int x, int y, int width, int height, Color color) override;
  void AddPicture(const Image& image) override;
  void PlacePicture(int id, int left, int top, bool visible) override;

  // Once the face to draw in is ready, raises Load, then hands every later
  // key press, click and size change of the page to `form`, one handler at a
  // time, until the form ends. Returns at once; both objects must outlive
  // the page.
  void Start(Form& form, FormEvents& events);
  // Called by the page when the face is ready: the rest of Start. `face`
  // holds the metrics of a face of the machine's that the page measured, or
  // nothing (advance 0) for the page's own.
  void Begin(const FaceMetrics& face);

  // Called by the page's event listeners. PageKeyDown takes the key's names
  // from the buffers the page writes them into, and says whether the key was
  // the program's own.
  bool PageKeyDown(unsigned long legacyCode, int shift);
  void KeyDown(std::int16_t keyCode, int shift);
  void MouseDown(double x, double y, MouseButton button);
  void MouseUp(double x, double y, MouseButton button);
  // The page's size or devicePixelRatio may have changed.
  void Resized();

  // A picture's file has been read: its pixels, as RGBA bytes, go into the
  // buffer PictureBuffer gave.
  std::uint8_t* PictureBuffer(int id, int width, int height);
  void PictureArrived(int id);
  // The page has given up (a file it needs could not be had): nothing more
  // is handled.
  void Stopped();

 private:
  struct Picture {
    int left = 0;
    int top = 0;
    bool visible = false;
    // As the file has it, and as the device shows it.
    Image original;
    std::vector<std::uint8_t> rgba;
  };

  // After every handler: the first time, marks the moment the first screen
  // was drawn and sets the pictures loading; once the form has ended, takes
  // the program off the page.
  void Present();
  void Close();
  // The page's devicePixelRatio, lowered where the page would be too small
  // for the form's screens at it (never below 1 by that).
  DeviceScale Fitted();
  // The scale chosen again for the page as it is now, the pictures enlarged
  // anew where it changed and placed again.
  void Rescale();
  // The picture as the device shows it, handed to the page.
  void EnlargePicture(int id);
  void ShowPicture(int id);
  // A position of the page's in CSS pixels, in logical ones.
  double ToLogical(double css) const;

  // The page's listeners, while the form takes input.
  void Listen(bool on);

  PageOptions options_;
  // The names of the key being pressed (its DOM key and code), as the page
  // writes them: ample for every name a browser gives.
  static constexpr int kKeyNameSize = 32;
  char keyName_[kKeyNameSize] = {};
  char keyCodeName_[kKeyNameSize] = {};
  PageCanvas page_;
  DeviceScale scale_;
  LogicalCanvas<PageCanvas> logical_{page_, scale_};
  Form* form_ = nullptr;
  FormEvents* events_ = nullptr;
  std::vector<Picture> pictures_;
  bool presented_ = false;
  bool closed_ = false;
};

}  // namespace forms::web

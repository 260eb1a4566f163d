// The browser back end: a canvas that fills the page is the persistent
// surface, text and rectangles are drawn by the browser's own 2D canvas, and
// the pictures are image elements above it. A page has no loop to block in:
// Start raises Load and returns, and from then on each key press or click
// runs one handler.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "forms/form.h"

namespace forms::web {

struct PageOptions {
  const char* title = "";
  // The image files of the pictures, relative to the page, in the order in
  // which the form adds them.
  std::vector<std::string> pictureFiles;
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
  // key press and click of the page to `form`, one handler at a time, until
  // the form ends. Returns at once; both objects must outlive the page.
  void Start(Form& form, FormEvents& events);
  // Called by the page when the face is ready: the rest of Start.
  void Begin();

  // Called by the page's event listeners.
  void KeyDown(std::int16_t keyCode, int shift);
  void MouseDown(double x, double y);
  void MouseUp(double x, double y);

 private:
  // After every handler: the first time, marks the moment the first screen
  // was drawn and sets the pictures loading; once the form has ended, takes
  // the program off the page.
  void Present();
  void Close();

  PageOptions options_;
  Form* form_ = nullptr;
  FormEvents* events_ = nullptr;
  // What the page measured, by font size: the line height belongs to the
  // face, the widths to the texts. The screens ask for the same texts' sizes
  // many times over, and each answer would cost the page a measurement.
  struct Measured {
    double lineHeight = 0.0;
    std::map<std::string, double, std::less<>> widths;
  };
  std::map<double, Measured> measured_;
  std::size_t pictureCount_ = 0;
  bool presented_ = false;
  bool closed_ = false;
};

}  // namespace forms::web

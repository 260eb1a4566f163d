// The persistent surface of the Win32 back end: a memory DC over a DIB section
// of the client size takes every drawing operation; the pictures are kept
// apart and laid over it only when the window is painted. The canvas keeps
// the book every canvas keeps of its surface (forms/pixels/surface_book.h):
// what it drew since the last clear and what changed since the window was
// last painted, square by square, so that a clear fills, and a paint copies,
// only those; GDI draws the text itself.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "forms/face.h"
#include "forms/form.h"
#include "forms/pixels/surface_book.h"
#include "forms/win32/win32_api.h"

namespace forms::win32 {

// The face every text is drawn in, forms::kFaceName as Windows takes it; the
// character set makes the system pick glyphs with Cyrillic.
inline const std::wstring kFaceName(forms::kFaceName,
                                    forms::kFaceName + sizeof forms::kFaceName - 1);

// CreateFontW's height for a size in points at `dpi`: negative, so the size
// is the em height rather than the cell height. Sizes come in quarter points
// (8.25 pt), so the arithmetic is done in quarters: 8.25 pt at 96 dpi is 11 px.
int FontHeight(double points, int dpi);

class Canvas {
 public:
  // Dies with a clear line if the surface cannot be made. `face` is the face
  // every text asks for.
  Canvas(int width, int height, int dpi, std::wstring face = kFaceName);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Keeps what was drawn; new area is black.
  void Resize(int width, int height);

  void Clear(Color color);
  TextExtent MeasureText(std::string_view utf8, double points);
  void DrawText(int x, int y, std::string_view utf8, double points, Color color);
  void FillRect(int x, int y, int width, int height, Color color);
  void AddPicture(const Image& image);
  void PlacePicture(int id, int left, int top, bool visible);

  // Paints `area` of `target`: the visible pictures, the last added on top,
  // and the canvas around them, filled with the clear colour where it holds
  // nothing else. Nothing is painted twice, so nothing flickers.
  void Compose(HDC target, const RECT& area) const;
  // The parts of the window that changed since the last call (all of it at
  // first), for the window to invalidate; a few rectangles, which may hold
  // unchanged pixels too.
  std::vector<RECT> TakeChanged();

  // True once something changed since the last TakeDirty.
  bool TakeDirty() { return book_.TakeDirty(); }

  // The canvas pixel at (x, y) as 0x00RRGGBB.
  std::uint32_t PixelAt(int x, int y) const;
  // The face the system chose for the window's font.
  std::wstring FaceAt(double points);
  // Why the face the system chose at `points` cannot draw the screens, if it
  // cannot: the window's face must be usable (forms/fonts/usable_face.h),
  // which Lucida Console is and a substitute must be.
  std::optional<Said> FaceProblem(double points);
  // The same at every size the screens print in.
  std::optional<Said> FaceProblem();
  // The memory DC that holds the canvas. Whoever holds it may draw into it:
  // from then on the canvas knows nothing of what it holds.
  HDC Dc();

 private:
  HFONT FontAt(double points);
  void MakeSurface(int width, int height);

  int dpi_;
  std::wstring face_;
  int width_ = 0;
  int height_ = 0;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ initialBitmap_ = nullptr;
  HGDIOBJ initialFont_ = nullptr;
  std::uint32_t* bits_ = nullptr;
  std::map<double, HFONT> fonts_;
  std::vector<Image> pictures_;
  SurfaceBook book_;  // its clear pixel a COLORREF
};

}  // namespace forms::win32

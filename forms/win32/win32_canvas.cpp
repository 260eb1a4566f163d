// Drawing on the off-screen canvas with GDI.
#include "forms/win32/win32_canvas.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "forms/fatal.h"
#include "forms/fonts/screen_text.h"
#include "forms/fonts/usable_face.h"

namespace forms::win32 {
namespace {

RECT RectOf(const Area& a) {
  return RECT{a.x, a.y, a.x + a.w, a.y + a.h};
}

Area AreaOf(const RECT& r) {
  return Area{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

BITMAPINFO TopDown32(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // negative: the first row is the top one
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

}  // namespace

int FontHeight(double points, int dpi) {
  const int pixels = MulDiv(QuarterPoints(points), dpi, kPointsPerInch * 4);
  // Height 0 would ask for the system's default size instead of a tiny one.
  return pixels < 1 ? -1 : -pixels;
}

Canvas::Canvas(int width, int height, int dpi, std::wstring face)
    : dpi_(dpi), face_(std::move(face)) {
  dc_ = CreateCompatibleDC(nullptr);
  if (!dc_) Die("cannot create the drawing surface", FailedCall("CreateCompatibleDC"));
  // Text is drawn without filling its background (what was there stays).
  SetBkMode(dc_, TRANSPARENT);
  SetTextAlign(dc_, TA_TOP | TA_LEFT | TA_NOUPDATECP);
  // GDI notes where each text lands, overhangs included.
  SetBoundsRect(dc_, nullptr, DCB_ENABLE | DCB_RESET);
  MakeSurface(width, height);
}

Canvas::~Canvas() {
  if (initialFont_) SelectObject(dc_, initialFont_);
  for (auto& [points, font] : fonts_) DeleteObject(font);
  SelectObject(dc_, initialBitmap_);
  DeleteObject(bitmap_);
  DeleteDC(dc_);
}

void Canvas::MakeSurface(int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  const BITMAPINFO info = TopDown32(width, height);
  void* bits = nullptr;
  // A new DIB section is zero-filled: black.
  HBITMAP bitmap = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) Die("cannot create the drawing surface", FailedCall("CreateDIBSection"));
  HGDIOBJ previous = SelectObject(dc_, bitmap);
  if (!initialBitmap_) initialBitmap_ = previous;
  // A new surface is black; a bigger one holds what was drawn, anywhere.
  if (bitmap_) {
    book_.Reset(width, height, true);
  } else {
    book_.ResetBlack(width, height);
  }
  if (bitmap_) {
    // Keep what was drawn: copy it into the new surface before letting go.
    // (A bitmap is in one DC at a time, so the old one moves out of dc_ first.)
    HDC oldDc = CreateCompatibleDC(dc_);
    HGDIOBJ oldSelected = SelectObject(oldDc, bitmap_);
    BitBlt(dc_, 0, 0, std::min(width_, width), std::min(height_, height), oldDc, 0, 0, SRCCOPY);
    SelectObject(oldDc, oldSelected);
    DeleteDC(oldDc);
    DeleteObject(bitmap_);
  }
  bitmap_ = bitmap;
  bits_ = static_cast<std::uint32_t*>(bits);
  width_ = width;
  height_ = height;
}

void Canvas::Resize(int width, int height) {
  if (std::max(width, 1) == width_ && std::max(height, 1) == height_) return;
  MakeSurface(width, height);
}

HFONT Canvas::FontAt(double points) {
  if (auto it = fonts_.find(points); it != fonts_.end()) return it->second;
  HFONT font = CreateFontW(FontHeight(points, dpi_), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                           RUSSIAN_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, face_.c_str());
  if (!font) Die("no usable font", FailedCall("CreateFontW"));
  fonts_.emplace(points, font);
  return font;
}

std::wstring Canvas::FaceAt(double points) {
  HGDIOBJ previous = SelectObject(dc_, FontAt(points));
  if (!initialFont_) initialFont_ = previous;
  wchar_t face[LF_FACESIZE] = {};
  GetTextFaceW(dc_, LF_FACESIZE, face);
  return face;
}

std::optional<Said> Canvas::FaceProblem(double points) {
  const std::wstring face = FaceAt(points);  // selects the font into the DC
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc_, &metrics);
  FONTSIGNATURE signature{};
  GetTextCharsetInfo(dc_, &signature, 0);
  fonts::FaceClaims claims;
  // The bit named TMPF_FIXED_PITCH is set for a face of varying widths.
  claims.monospaced = (metrics.tmPitchAndFamily & TMPF_FIXED_PITCH) == 0;
  claims.cyrillic = metrics.tmCharSet == RUSSIAN_CHARSET || (signature.fsCsb[0] & FS_CYRILLIC) != 0;
  std::optional<Said> why;
  if (const std::optional<fonts::ClaimFault> refused = fonts::RefusedForItsClaims(claims)) {
    why = fonts::ClaimRefused(*refused);
  }
  if (!why) {
    // Each letter has a glyph of its own and a width at this size.
    for (const fonts::ProbeLetter& letter : fonts::kProbeLetters) {
      const std::wstring wide = Widen(letter.utf8);
      WORD glyph = 0;
      SIZE size{};
      if (GetGlyphIndicesW(dc_, wide.c_str(), 1, &glyph, GGI_MARK_NONEXISTING_GLYPHS) ==
              GDI_ERROR ||
          glyph == 0xFFFF) {
        why = fonts::LetterFailed(fonts::LetterFault::kMissing, letter, points);
      } else if (!GetTextExtentPoint32W(dc_, wide.c_str(), 1, &size) || size.cx <= 0) {
        why = fonts::LetterFailed(fonts::LetterFault::kNoWidth, letter, points);
      }
      if (why) break;
    }
  }
  if (!why) return std::nullopt;
  if (face.empty()) return Say("asked for %s, the system offers none: %s", Narrow(face_), *why);
  return Say("asked for %s, the system offers %s: %s", Narrow(face_), Narrow(face), *why);
}

std::optional<Said> Canvas::FaceProblem() {
  for (const double points : fonts::kTextSizes) {
    if (std::optional<Said> problem = FaceProblem(points)) return problem;
  }
  return std::nullopt;
}

void Canvas::Clear(Color color) {
  SetDCBrushColor(dc_, ColorRef(color));
  const auto brush = static_cast<HBRUSH>(GetStockObject(DC_BRUSH));
  for (const Area& area : book_.Clear(ColorRef(color))) {
    const RECT rect = RectOf(area);
    ::FillRect(dc_, &rect, brush);
  }
}

TextExtent Canvas::MeasureText(std::string_view utf8, double points) {
  HGDIOBJ previous = SelectObject(dc_, FontAt(points));
  if (!initialFont_) initialFont_ = previous;
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc_, &metrics);
  const std::wstring wide = Widen(utf8);
  // The extent of a TrueType text is the sum of its advances, which is what
  // layout adds up; overhangs do not count.
  SIZE size{};
  if (!wide.empty()) GetTextExtentPoint32W(dc_, wide.c_str(), static_cast<int>(wide.size()), &size);
  return {static_cast<double>(size.cx), static_cast<double>(metrics.tmHeight)};
}

void Canvas::DrawText(int x, int y, std::string_view utf8, double points, Color color) {
  const std::wstring wide = Widen(utf8);
  if (wide.empty()) return;
  HGDIOBJ previous = SelectObject(dc_, FontAt(points));
  if (!initialFont_) initialFont_ = previous;
  SetTextColor(dc_, ColorRef(color));
  SetBoundsRect(dc_, nullptr, DCB_RESET);
  TextOutW(dc_, x, y, wide.c_str(), static_cast<int>(wide.size()));
  RECT bounds{};
  if ((GetBoundsRect(dc_, &bounds, DCB_RESET) & DCB_SET) == DCB_SET) book_.Drawn(AreaOf(bounds));
  book_.Touch();
}

void Canvas::FillRect(int x, int y, int width, int height, Color color) {
  if (width <= 0 || height <= 0) return;
  const RECT rect{x, y, x + width, y + height};
  SetDCBrushColor(dc_, ColorRef(color));
  ::FillRect(dc_, &rect, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
  book_.Drawn(Area{x, y, width, height});
}

void Canvas::AddPicture(const Image& image) {
  pictures_.push_back(image);
  book_.AddPicture(image.width, image.height);
}

void Canvas::PlacePicture(int id, int left, int top, bool visible) {
  book_.PlacePicture(id, left, top, visible);
}

void Canvas::Compose(HDC target, const RECT& area) const {
  const int saved = SaveDC(target);
  IntersectClipRect(target, area.left, area.top, area.right, area.bottom);
  // From the top picture down, each one clipped out once it is painted, so
  // the ones below and the canvas never paint over it.
  const std::vector<SurfaceBook::Picture>& places = book_.Pictures();
  for (std::size_t i = places.size(); i-- > 0;) {
    if (!places[i].visible) continue;
    const Image& image = pictures_[i];
    const RECT place = RectOf(places[i].place);
    const BITMAPINFO info = TopDown32(image.width, image.height);
    SetDIBitsToDevice(target, place.left, place.top, static_cast<DWORD>(image.width),
                      static_cast<DWORD>(image.height), 0, 0, 0, static_cast<UINT>(image.height),
                      image.argb.data(), &info, DIB_RGB_COLORS);
    ExcludeClipRect(target, place.left, place.top, place.right, place.bottom);
  }
  // Where the canvas holds only its clear colour, a fill stands for the copy
  // and reads nothing of the canvas (on a first paint, most of the window).
  const Area wanted = AreaOf(area);
  for (const bool drawn : {true, false}) {
    for (const Area& part : book_.DrawnTiles().Exact(drawn)) {
      const Area inside = Intersection(part, wanted);
      if (inside.Empty()) continue;
      if (drawn) {
        BitBlt(target, inside.x, inside.y, inside.w, inside.h, dc_, inside.x, inside.y, SRCCOPY);
      } else {
        const RECT rect = RectOf(inside);
        SetDCBrushColor(target, book_.ClearPixel());
        ::FillRect(target, &rect, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
      }
    }
  }
  RestoreDC(target, saved);
}

std::vector<RECT> Canvas::TakeChanged() {
  std::vector<RECT> rects;
  for (const Area& area : book_.TakeChanged()) rects.push_back(RectOf(area));
  return rects;
}

HDC Canvas::Dc() {
  book_.Unknown();
  return dc_;
}

std::uint32_t Canvas::PixelAt(int x, int y) const {
  GdiFlush();  // GDI may still hold drawing it has not written to the bits
  return bits_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] &
         0x00FFFFFFu;
}

}  // namespace forms::win32

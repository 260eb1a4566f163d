// Playing the real program to a screen and telling its screens apart, at any
// window size: shared by the fault tests and the trace of a whole run.
#pragma once

#include <X11/keysym.h>

#include <array>
#include <stdexcept>
#include <vector>

#include "assets/assets.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/screen_reading.h"

namespace e2e {

// Where the table screen puts picture `index` in a window of w x h.
inline Rect PicturePlace(int index, int w, int h) {
  switch (index) {
    case 0:
      return Rect{16, (h - kPictureSide) / 2, kPictureSide, kPictureSide};
    case 1:
      return Rect{(w - kPictureSide) / 2, h - kPictureSide - 16, kPictureSide, kPictureSide};
    default:
      return Rect{w - kPictureSide - 16, (h - kPictureSide) / 2, kPictureSide, kPictureSide};
  }
}

inline const std::array<forms::Image, 3>& Artwork() {
  static const std::array<forms::Image, 3> artwork = assets::TeleporterPictures();
  return artwork;
}

inline bool ShowsPicture(const Shot& shot, int index, const Rect& place) {
  const forms::Image& image = Artwork()[static_cast<std::size_t>(index)];
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (!shot.area.Contains(place.x + x, place.y + y)) return false;
      const std::uint32_t argb = image.argb[static_cast<std::size_t>(y * image.width + x)];
      const Rgb want{static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8),
                     static_cast<std::uint8_t>(argb)};
      if (!(shot.At(place.x + x, place.y + y) == shot.Shown(want))) return false;
    }
  }
  return true;
}

inline bool ShowsAllPictures(const Shot& shot, int w, int h) {
  for (int i = 0; i < 3; ++i) {
    if (!ShowsPicture(shot, i, PicturePlace(i, w, h))) return false;
  }
  return true;
}

// Only greys: the intro or the reveal, never the table with its light
// colours and pictures.
inline bool OnlyGreys(const Shot& shot, const Rect& area) {
  for (int y = area.y; y < area.Bottom(); ++y) {
    for (int x = area.x; x < area.Right(); ++x) {
      // A grey as the screen shows it; the green, of the most bits, tells
      // which grey.
      const Rgb p = shot.At(x, y);
      if (!(p == shot.Shown(Rgb{p.g, p.g, p.g}))) return false;
    }
  }
  return true;
}

inline Shot Crop(const Shot& shot, const Rect& area) {
  Shot part{area, std::vector<Rgb>(static_cast<std::size_t>(area.w) * area.h), shot.bits};
  for (int y = area.y; y < area.Bottom(); ++y) {
    for (int x = area.x; x < area.Right(); ++x) {
      part.pixels[static_cast<std::size_t>((y - area.y) * area.w + x - area.x)] = shot.At(x, y);
    }
  }
  return part;
}

inline void ClickPicture(Session& session, int index, int w, int h) {
  const Rect place = PicturePlace(index, w, h);
  session.Click(place.x + place.w / 2, place.y + place.h / 2);
}

enum class Screen { kIntro, kTable, kReveal };

// Enter on the intro or the reveal: the table, with its pictures, as shown
// once the program has settled.
inline Shot EnterTable(Session& session, const Shot& current) {
  session.Key(XK_Return);
  Shot shot = session.Settle(current);
  if (!ShowsAllPictures(shot, kScreenWidth, kScreenHeight)) {
    throw std::runtime_error("Enter did not show the table's pictures");
  }
  return shot;
}

// The three pictures clicked on the table: the reveal.
inline Shot ClickToReveal(Session& session, const Shot& table) {
  for (int i = 0; i < 3; ++i) ClickPicture(session, i, kScreenWidth, kScreenHeight);
  Shot shot = session.Settle(table);
  if (!OnlyGreys(shot, shot.area)) throw std::runtime_error("three clicks did not reveal");
  return shot;
}

// Plays from the start to `screen` on the full-size window; returns it as
// shown once the program has settled.
inline Shot PlayTo(Session& session, Screen screen) {
  Shot shot = session.WaitForFirstPaint();
  if (screen == Screen::kIntro) return shot;
  shot = EnterTable(session, shot);
  if (screen == Screen::kTable) return shot;
  return ClickToReveal(session, shot);
}

}  // namespace e2e

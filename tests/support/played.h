// Playing the real program to a screen and telling its screens apart, at any
// window size: shared by the fault and desktop tests, the trace of a whole
// run, the screenshots and the benchmarks' watcher.
#pragma once

#include <X11/keysym.h>

#include <array>
#include <stdexcept>
#include <vector>

#include "assets/assets.h"
#include "tests/support/screen_reading.h"
#include "tests/support/session.h"

namespace e2e {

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
    if (!ShowsPicture(shot, i, TeleporterPlace(i, w, h))) return false;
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

enum class Screen { kIntro, kTable, kReveal };

// Enter on the intro or the reveal: the table, with its pictures, as shown
// once the program has settled. The window fills the screen.
inline Shot EnterTable(Session& session, const Shot& current) {
  session.Key(XK_Return);
  Shot shot = session.Settle(current);
  if (!ShowsAllPictures(shot, shot.area.w, shot.area.h)) {
    throw std::runtime_error("Enter did not show the table's pictures");
  }
  return shot;
}

// The three pictures clicked on the table: the reveal.
inline Shot ClickToReveal(Session& session, const Shot& table) {
  for (int i = 0; i < 3; ++i) ClickPicture(session, i, table.area.w, table.area.h);
  Shot shot = session.Settle(table);
  if (!OnlyGreys(shot, shot.area)) throw std::runtime_error("three clicks did not reveal");
  return shot;
}

// Plays from the start to `screen` on the window that fills the screen;
// returns it as shown once the program has settled.
inline Shot PlayTo(Session& session, Screen screen) {
  Shot shot = session.WaitForFirstPaint();
  if (screen == Screen::kIntro) return shot;
  shot = EnterTable(session, shot);
  if (screen == Screen::kTable) return shot;
  return ClickToReveal(session, shot);
}

}  // namespace e2e

// Reading the screen: masks, glyph shapes and the table.
#include "tests/support/screen_reading.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "assets/artwork.h"
#include "forms/fonts/font_lookup.h"
#include "forms/pixels/canvas.h"
#include "screens/table_screen.h"

namespace e2e {
namespace {

// Where texts are drawn on the off-screen canvas: room for the bearings of a
// 72-point letter on every side, at scale 1, and for the widest text, the
// second instruction (99 characters at 14 points, about 1100 pixels).
constexpr int kMargin = 100;
// The canvas is wide enough for the 1100 pixels of the widest text plus 100 of margin on each
// side, 1300 in all. Both sizes grow with the scale in Impl.
constexpr int kCanvasWidth = 1400;
constexpr int kCanvasHeight = 320;

// Pixels of `b`, placed (dx, dy) from `a`'s top-left corner, that differ from
// `a`'s; both are cropped to their bounds.
long Mismatch(const Bitmap& a, const Bitmap& b, int dx, int dy) {
  // The box spans both shapes in `a`'s coordinates, so pixels of `b` that stick out count too.
  // With `a` 10 wide, `b` 8 wide and dx = -1, columns -1 to 9 are compared. Bitmap::At answers
  // false outside its area, so neither lookup needs a bounds check.
  const int left = std::min(0, dx), top = std::min(0, dy);
  const int right = std::max(a.area.w, dx + b.area.w), bottom = std::max(a.area.h, dy + b.area.h);
  long count = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      const bool inA = a.At(a.area.x + x, a.area.y + y);
      const bool inB = b.At(b.area.x + x - dx, b.area.y + y - dy);
      if (inA != inB) ++count;
    }
  }
  return count;
}

// Runs of consecutive indices for which `hit` holds, as [first, end).
template <typename Hit>
std::vector<std::pair<int, int>> Runs(int from, int to, Hit hit) {
  std::vector<std::pair<int, int>> runs;
  for (int i = from; i < to; ++i) {
    if (!hit(i)) continue;
    // Only a hit directly after the last run extends it: hits at 3, 4 and 7 give [3, 5) and [7,
    // 8).
    if (!runs.empty() && runs.back().second == i) {
      runs.back().second = i + 1;
    } else {
      runs.emplace_back(i, i + 1);
    }
  }
  return runs;
}

// The smallest rectangle holding the points of `area` where `hit` holds; at
// the area's corner with no size when it holds nowhere.
template <typename Hit>
Rect BoundsOf(const Rect& area, Hit hit) {
  // The box starts inside out, so the first hit sets all four sides. Without a hit `right` stays
  // at or left of `left`, which the test after the loops recognises.
  int left = area.Right(), top = area.Bottom(), right = area.x, bottom = area.y;
  for (int y = area.y; y < area.Bottom(); ++y) {
    for (int x = area.x; x < area.Right(); ++x) {
      if (!hit(x, y)) continue;
      left = std::min(left, x);
      top = std::min(top, y);
      right = std::max(right, x + 1);
      bottom = std::max(bottom, y + 1);
    }
  }
  if (right <= left) return Rect{area.x, area.y, 0, 0};
  return Rect{left, top, right - left, bottom - top};
}

}  // namespace

long Bitmap::Count() const {
  // Counting exact ones relies on `on` holding just 0 and 1, as InkMask and Crop store them.
  return static_cast<long>(std::count(on.begin(), on.end(), 1));
}

Rect Bitmap::Bounds() const {
  return BoundsOf(area, [&](int x, int y) { return At(x, y); });
}

// The copy keeps the source's coordinates instead of starting at (0, 0). `part` may reach beyond
// `area`: At gives false there, so those pixels come out as no ink.
Bitmap Bitmap::Crop(const Rect& part) const {
  Bitmap cropped{part, std::vector<std::uint8_t>(static_cast<std::size_t>(part.w) * part.h)};
  for (int y = part.y; y < part.Bottom(); ++y) {
    for (int x = part.x; x < part.Right(); ++x) {
      cropped.on[static_cast<std::size_t>((y - part.y) * part.w + x - part.x)] = At(x, y);
    }
  }
  return cropped;
}

int Brightness(Rgb p) {
  // The integer mean drops the fraction and weighs the channels alike: (255, 0, 0) gives 85, and
  // the grid's (64, 64, 64) gives 64.
  return (p.r + p.g + p.b) / 3;
}

Bitmap InkMask(const Shot& shot, const Rect& area, int floor) {
  // The threshold depends on the brightest pixel, so the area is scanned once for that before any
  // pixel can be judged.
  int brightest = 0;
  for (int y = area.y; y < area.Bottom(); ++y) {
    for (int x = area.x; x < area.Right(); ++x)
      brightest = std::max(brightest, Brightness(shot.At(x, y)));
  }
  Bitmap mask{area, std::vector<std::uint8_t>(static_cast<std::size_t>(area.w) * area.h)};
  // Without this, an area with nothing but faint pixels would be full of ink, since 4 * 32 > 32.
  // The default floor of 96 lies above both the grid's grey (64) and the separator's (32).
  if (brightest <= floor) return mask;
  for (int y = area.y; y < area.Bottom(); ++y) {
    for (int x = area.x; x < area.Right(); ++x) {
      // Multiplying avoids the rounding of a division: with a brightest pixel of 255, 63 is not
      // ink (252) but 64 is (256). Even the grid's grey would thus count beside white text, so
      // callers must cut the lines out of `area` first.
      mask.on[static_cast<std::size_t>((y - area.y) * area.w + x - area.x)] =
          4 * Brightness(shot.At(x, y)) > brightest;
    }
  }
  return mask;
}

Rect NonBlackBounds(const Shot& shot, const Rect& area) {
  return BoundsOf(area, [&](int x, int y) { return !(shot.At(x, y) == kBlack); });
}

std::vector<std::pair<int, int>> InkRows(const Shot& shot, const Rect& area) {
  // One pixel that is not black is enough for a row, however dim, so lines of text whose rows
  // touch come out as a single run.
  return Runs(area.y, area.Bottom(), [&](int y) {
    for (int x = area.x; x < area.Right(); ++x) {
      if (!(shot.At(x, y) == kBlack)) return true;
    }
    return false;
  });
}

struct Glyphs::Impl {
  // Rounded up, so that a fractional scale never shrinks the room: 1.25 gives a margin of 125 and
  // a canvas of 1750 by 400.
  explicit Impl(double s) : scale(s), margin(static_cast<int>(std::ceil(kMargin * s))) {
    std::string why;
    const std::optional<forms::fonts::FontFile> font = forms::fonts::FindWindowFont(why);
    if (!font) throw std::runtime_error("no font to compare glyphs with: " + why);
    canvas =
        std::make_unique<forms::PixelCanvas>(static_cast<int>(std::ceil(kCanvasWidth * s)),
                                             static_cast<int>(std::ceil(kCanvasHeight * s)), *font);
  }
  double scale;
  int margin;
  std::unique_ptr<forms::PixelCanvas> canvas;
  // Keyed by the text and its unscaled size, as the scale is fixed for the object. A map leaves
  // its entries in place when others are added, so the references that Render returns stay valid
  // as long as the Glyphs object lives.
  std::map<std::pair<std::string, double>, Text> rendered;
};

Glyphs::Glyphs(double scale) : impl_(std::make_unique<Impl>(scale)) {}
// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares that type.
Glyphs::~Glyphs() = default;

const Glyphs::Text& Glyphs::Render(std::string_view utf8, double points) {
  const auto key = std::make_pair(std::string(utf8), points);
  if (auto it = impl_->rendered.find(key); it != impl_->rendered.end()) return it->second;

  forms::PixelCanvas& canvas = *impl_->canvas;
  const int margin = impl_->margin;
  const double devicePoints = points * impl_->scale;
  const forms::TextExtent extent = canvas.MeasureText(utf8, devicePoints);
  // All renderings share one canvas, so the previous text has to be wiped before the next is
  // drawn.
  canvas.Clear(forms::Color{0, 0, 0});
  canvas.DrawText(margin, margin, utf8, devicePoints, forms::Color{255, 255, 255});
  const forms::PixelRows& drawn = canvas.TakeDrawn();
  // Only the text's extent and a margin on every side are read back, clipped to the canvas: an
  // extent 40.6 wide with a margin of 100 gives 240 columns. The margin keeps ink that reaches
  // outside the extent.
  const Rect used{0, 0, std::min(canvas.Width(), static_cast<int>(extent.width) + 2 * margin),
                  std::min(canvas.Height(), static_cast<int>(extent.height) + 2 * margin)};
  Shot shot{used, std::vector<Rgb>(static_cast<std::size_t>(used.w) * used.h)};
  for (int y = 0; y < used.h; ++y) {
    const std::uint32_t* row = drawn.Row(y);
    for (int x = 0; x < used.w; ++x) {
      // Each canvas pixel holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; the
      // casts drop whatever lies above.
      shot.pixels[static_cast<std::size_t>(y * used.w + x)] =
          Rgb{static_cast<std::uint8_t>(row[x] >> 16), static_cast<std::uint8_t>(row[x] >> 8),
              static_cast<std::uint8_t>(row[x])};
    }
  }
  // The same masking as for the screen, so that both shapes that Read compares were thresholded by
  // one rule.
  const Bitmap whole = InkMask(shot, used);
  Bitmap ink = whole.Crop(whole.Bounds());
  Shot pixels{ink.area, std::vector<Rgb>(ink.on.size())};
  for (int y = ink.area.y; y < ink.area.Bottom(); ++y) {
    for (int x = ink.area.x; x < ink.area.Right(); ++x) {
      pixels.pixels[static_cast<std::size_t>((y - ink.area.y) * ink.area.w + x - ink.area.x)] =
          shot.At(x, y);
    }
  }
  // From canvas coordinates to ones relative to the drawing point: ink at x = 103 with a margin of
  // 100 becomes 3, and ink left of the point becomes negative. This must follow the copying above,
  // which still looks pixels up by canvas coordinates.
  ink.area.x -= margin;
  ink.area.y -= margin;
  pixels.area = ink.area;
  return impl_->rendered
      .emplace(key, Text{std::move(ink), std::move(pixels), extent.width, extent.height})
      .first->second;
}

std::optional<Glyphs::Match> Glyphs::Read(const Bitmap& ink,
                                          const std::vector<std::string>& candidates, double points,
                                          int jitter) {
  // Cropping removes the text's position within its cell, so that only the shape is compared.
  const Bitmap shape = ink.Crop(ink.Bounds());
  if (shape.area.w == 0) return std::nullopt;
  std::optional<Match> best;
  long next = -1;
  long bestInk = 0;
  for (const std::string& candidate : candidates) {
    const Bitmap& other = Render(candidate, points).ink;
    // The best of all shifts counts for a candidate; a jitter of 1 tries 9 placements. This
    // absorbs bounds that differ by a pixel because a faint edge fell on the other side of the
    // threshold. -1 means not measured yet.
    long mismatch = -1;
    for (int dy = -jitter; dy <= jitter; ++dy) {
      for (int dx = -jitter; dx <= jitter; ++dx) {
        const long m = Mismatch(shape, other, dx, dy);
        if (mismatch < 0 || m < mismatch) mismatch = m;
      }
    }
    if (!best || mismatch < best->mismatch) {
      // The displaced best becomes the runner-up. Mismatches of 40, 12 and 25 in turn end with 12
      // as the best and 25 as the next.
      if (best) next = best->mismatch;
      best = Match{candidate, mismatch, 0};
      // The larger of the two ink counts is the yardstick for closeness, so a small shape is not
      // judged by its own few pixels when the candidate has many more.
      bestInk = std::max(shape.Count(), other.Count());
    } else if (next < 0 || mismatch < next) {
      next = mismatch;
    }
  }
  if (!best) return std::nullopt;
  // With a single candidate `next` stays -1 and the test for a tie is skipped. The mismatch may be
  // at most a third of the ink: for 60 pixels, 20 passes and 21 does not.
  best->next = next;
  // Close to one candidate, and closer to it than to any other.
  if (best->mismatch * 3 > bestInk || (next >= 0 && next <= best->mismatch)) return std::nullopt;
  return best;
}

std::vector<std::string> Letters() {
  std::vector<std::string> letters;
  for (char c = 'a'; c <= 'z'; ++c) letters.emplace_back(1, c);
  for (char c = 'A'; c <= 'Z'; ++c) letters.emplace_back(1, c);
  return letters;
}

Rect Lattice::Frame() const {
  // Needs at least one line each way, as front() and back() of an empty vector are undefined;
  // FindLattice returns 11 of each.
  return Rect{cols.front().first, rows.front().first, cols.back().second - cols.front().first,
              rows.back().second - rows.front().first};
}

Rect Lattice::Cell(int column, int row) const {
  // The cell runs from the end of one line to the start of the next, so no grid grey is inside:
  // lines [50, 51) and [100, 101) give x = 51 and w = 49. `column` and `row` must be 0 to 9, since
  // the line after each is read too.
  const int left = cols[static_cast<std::size_t>(column)].second;
  const int right = cols[static_cast<std::size_t>(column) + 1].first;
  const int top = rows[static_cast<std::size_t>(row)].second;
  const int bottom = rows[static_cast<std::size_t>(row) + 1].first;
  return Rect{left, top, right - left, bottom - top};
}

std::optional<Lattice> FindLattice(const Shot& shot) {
  // A line of the lattice crosses the whole table; a crossing line adds only
  // its own width to a row or column.
  constexpr int kLineLength = 200;
  const auto greyIn = [&](int x0, int y0, int dx, int dy, int n) {
    int count = 0;
    // Only the exact grey counts, so blended or differently coloured pixels add nothing.
    for (int k = 0; k < n; ++k) count += shot.At(x0 + k * dx, y0 + k * dy) == kGridGrey;
    return count;
  };
  Lattice lattice;
  // Neighbouring rows that qualify merge into one run, so a line several pixels thick is still one
  // entry.
  lattice.rows = Runs(shot.area.y, shot.area.Bottom(), [&](int y) {
    return greyIn(shot.area.x, y, 1, 0, shot.area.w) >= kLineLength;
  });
  lattice.cols = Runs(shot.area.x, shot.area.Right(), [&](int x) {
    return greyIn(x, shot.area.y, 0, 1, shot.area.h) >= kLineLength;
  });
  // Ten cells need 11 lines each way. ReadTable and Cell index the lines unchecked and rely on
  // this count.
  if (lattice.rows.size() != 11 || lattice.cols.size() != 11) return std::nullopt;
  return lattice;
}

TableReading ReadTable(const Shot& shot, const Lattice& lattice, Glyphs& glyphs) {
  std::vector<std::string> numbers;
  // Numbers are compared in two digits, so 7 is looked for as "07".
  for (int n = 0; n < 100; ++n)
    numbers.push_back({static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)});
  const std::vector<std::string> letters = Letters();

  TableReading table;
  for (int column = 0; column < 10; ++column) {
    for (int row = 0; row < 10; ++row) {
      const Rect cell = lattice.Cell(column, row);
      const std::string where =
          "cell (" + std::to_string(column) + ", " + std::to_string(row) + ")";
      // The dim separator between the number and the letter.
      const auto separator = Runs(cell.x, cell.Right(), [&](int x) {
        int count = 0;
        for (int y = cell.y; y < cell.Bottom(); ++y) count += shot.At(x, y) == kDimGrey;
        // Three quarters of the column's height is enough: in a cell 40 high, 30 dim pixels make a
        // separator.
        return 4 * count >= 3 * cell.h;
      });
      if (separator.size() != 1) throw std::runtime_error("no separator in " + where);
      // Both parts leave the separator out, because InkMask could take it for ink: beside text no
      // brighter than 120, its 32 would pass as 4 * 32 > 120.
      const Rect left{cell.x, cell.y, separator[0].first - cell.x, cell.h};
      const Rect right{separator[0].second, cell.y, cell.Right() - separator[0].second, cell.h};

      const auto number = glyphs.Read(InkMask(shot, left), numbers, kTablePoints, 1);
      const auto symbol = glyphs.Read(InkMask(shot, right), letters, kTablePoints, 1);
      if (!number) throw std::runtime_error("cannot read the number of " + where);
      if (!symbol) throw std::runtime_error("cannot read the letter of " + where);

      CellReading& reading = table[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)];
      reading.number = std::stoi(number->text);
      reading.symbol = symbol->text;
      for (int y = cell.y; y < cell.Bottom(); ++y) {
        for (int x = cell.x; x < cell.Right(); ++x) {
          // Both texts were read, so each has a pixel above InkMask's floor of 96 and the
          // separator's 32 cannot win. Of equally bright pixels the first is kept.
          if (Brightness(shot.At(x, y)) > Brightness(reading.colour))
            reading.colour = shot.At(x, y);
        }
      }
    }
  }
  return table;
}

Rect TeleporterPlace(int index, int w, int h) {
  constexpr int kSide = assets::kPictureSide;
  const screens::PicturePlace place = screens::TeleporterPlace(index, w, h, kSide, kSide);
  return Rect{static_cast<int>(place.left), static_cast<int>(place.top), kSide, kSide};
}

void ClickPicture(Session& session, int index, int w, int h) {
  const Rect place = TeleporterPlace(index, w, h);
  // Click takes screen coordinates while the place is relative to the window, so this fits a
  // window whose content starts at the screen's corner.
  session.Click(place.x + place.w / 2, place.y + place.h / 2);
}

std::vector<Rect> InkLines(const Shot& shot, const Rect& area) {
  std::vector<Rect> lines;
  for (const auto& [top, bottom] : InkRows(shot, area)) {
    // The run fixes top and bottom; the bounds then trim the black columns left and right of the
    // text.
    lines.push_back(NonBlackBounds(shot, Rect{area.x, top, area.w, bottom - top}));
  }
  return lines;
}

// Along every row of `area`, the pixels strictly between the last dark one
// (below a quarter of the brightest) and the next bright one (above three
// quarters), or the other way round; their mean count over all crossings.
double EdgeWidth(const Shot& shot, const Rect& area) {
  int brightest = 0;
  for (int y = area.y; y < area.Bottom(); ++y) {
    for (int x = area.x; x < area.Right(); ++x) {
      brightest = std::max(brightest, Brightness(shot.At(x, y)));
    }
  }
  long crossings = 0, between = 0;
  for (int y = area.y; y < area.Bottom(); ++y) {
    // Reset for each row, so that no crossing is counted from the end of one row to the start of
    // the next.
    int last = -1;  // where the last dark (-) or bright (+) pixel was, and which
    bool lastBright = false;
    for (int x = area.x; x < area.Right(); ++x) {
      const int b = Brightness(shot.At(x, y));
      const bool dark = 4 * b<brightest, bright = 4 * b> 3 * brightest;
      // Middling pixels leave `last` alone and so end up in the gap. With a brightest of 200 they
      // are those from 50 to 150. In an all-black area every pixel is middling, and the result is
      // 0.
      if (!dark && !bright) continue;
      if (last >= 0 && bright != lastBright) {
        ++crossings;
        // Dark at x = 10 and bright at x = 13 leave two pixels between.
        between += x - last - 1;
      }
      last = x;
      lastBright = bright;
    }
  }
  return crossings ? static_cast<double>(between) / static_cast<double>(crossings) : 0;
}

}  // namespace e2e

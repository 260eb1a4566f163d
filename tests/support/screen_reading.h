// Reading what the program shows, from pixels alone: ink masks, texts as the
// program's own text back end draws them (to compare shapes with), and the
// table's lattice and cells.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "screens/intro_screen.h"
#include "screens/reveal_screen.h"
#include "screens/table_screen.h"
#include "tests/support/session.h"

namespace e2e {

inline constexpr Rgb kGridGrey{64, 64, 64};
inline constexpr Rgb kDimGrey{32, 32, 32};

// Which pixels of an area are ink.
struct Bitmap {
  Rect area;
  std::vector<std::uint8_t> on;
  bool At(int x, int y) const {
    return area.Contains(x, y) && on[static_cast<std::size_t>((y - area.y) * area.w + x - area.x)];
  }
  long Count() const;
  // The smallest rectangle holding all ink; w == 0 when there is none.
  Rect Bounds() const;
  Bitmap Crop(const Rect& part) const;
};

int Brightness(Rgb p);

// The ink of `area`: pixels brighter than a quarter of its brightest pixel,
// so that a text reads the same in any colour, and thin strokes of another
// renderer still count. Nothing is ink where nothing is brighter than `floor`.
Bitmap InkMask(const Shot& shot, const Rect& area, int floor = 96);

// The smallest rectangle holding the pixels of `area` that are not black.
Rect NonBlackBounds(const Shot& shot, const Rect& area);

// Runs of rows [top, bottom) of `area` that hold a pixel that is not black.
std::vector<std::pair<int, int>> InkRows(const Shot& shot, const Rect& area);
// The ink of each run of rows of `area` that holds any: one rectangle a line
// of text.
std::vector<Rect> InkLines(const Shot& shot, const Rect& area);

// How wide the edges of a text are, in pixels: a text drawn at its size has
// edges about one pixel wide whatever the size; the same text enlarged by 2
// has edges twice as wide.
double EdgeWidth(const Shot& shot, const Rect& area);

// Texts drawn off-screen, white on black, by the program's own text back end:
// what a cell, a line or the revealed letter must look like. On a desktop at
// scale s they are drawn at s times their size in points, as the program
// draws them there, and measured in the screen's device pixels.
class Glyphs {
 public:
  explicit Glyphs(double scale = 1);
  ~Glyphs();
  Glyphs(const Glyphs&) = delete;
  Glyphs& operator=(const Glyphs&) = delete;

  struct Text {
    Bitmap ink;        // cropped to its bounds, relative to the point the text is drawn at
    Shot pixels;       // the rendering itself, over the same area
    double width = 0;  // the text's extent as the program measures it
    double height = 0;
  };
  const Text& Render(std::string_view utf8, double points);

  struct Match {
    std::string text;
    long mismatch = 0;  // pixels that differ from the best candidate
    long next = 0;      // the same for the runner-up
  };
  // The candidate whose shape is closest to `ink` (the two aligned by their
  // bounds and shifted by up to `jitter` pixels each way), or nothing when
  // none is close or two are equally close.
  std::optional<Match> Read(const Bitmap& ink, const std::vector<std::string>& candidates,
                            double points, int jitter);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

std::vector<std::string> Letters();  // a to z, then A to Z

// The table's grid: 11 horizontal and 11 vertical lines of grid grey.
struct Lattice {
  std::vector<std::pair<int, int>> rows;  // [top, bottom) of each horizontal line
  std::vector<std::pair<int, int>> cols;  // [left, right) of each vertical line
  // The outer edge of the outermost lines.
  Rect Frame() const;
  // The inside of cell (column, row), between its lines.
  Rect Cell(int column, int row) const;
};
std::optional<Lattice> FindLattice(const Shot& shot);

struct CellReading {
  int number = -1;
  std::string symbol;
  Rgb colour;  // the brightest pixel of its texts
};
// Indexed [column][row], as drawn.
using TableReading = std::array<std::array<CellReading, 10>, 10>;

// Reads every cell by its shapes; throws naming a cell that it cannot read.
TableReading ReadTable(const Shot& shot, const Lattice& lattice, Glyphs& glyphs);

// Where the table screen puts teleporter `index` on a window of w x h, as the
// screen itself reckons it, at the artwork's size.
Rect TeleporterPlace(int index, int w = kScreenWidth, int h = kScreenHeight);
// A click at the middle of that place.
void ClickPicture(Session& session, int index, int w = kScreenWidth, int h = kScreenHeight);

// The screens' sizes, as the screens give them.
inline constexpr double kTablePoints = screens::kTableFontSize;
inline constexpr double kLinePoints = screens::kIntroFontSize;
inline constexpr double kSymbolPoints = screens::kSymbolFontSize;

}  // namespace e2e

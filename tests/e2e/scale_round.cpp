// A round of the trick judged at the desktop's scale, on any desktop.
#include "tests/e2e/scale_round.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "assets/assets.h"
#include "forms/form.h"
#include "forms/rounding.h"
#include "screens/intro_screen.h"
#include "screens/reveal_screen.h"
#include "tests/support/screen_reading.h"

namespace e2e {
namespace {

// The texts whose places are checked, as the screens print them.
std::string Text(std::string_view text) {
  return std::string(text);
}
constexpr double kCreditPoints = forms::Form::kDesignFontSize;

// `shot` enlarged `by` times, every pixel a square.
Shot Enlarged(const Shot& shot, int by) {
  Shot enlarged{Rect{0, 0, by * shot.area.w, by * shot.area.h}, {}};
  for (int y = 0; y < enlarged.area.h; ++y) {
    for (int x = 0; x < enlarged.area.w; ++x) {
      enlarged.pixels.push_back(shot.At(shot.area.x + x / by, shot.area.y + y / by));
    }
  }
  return enlarged;
}

// The trick at one scale, logical sizes in, device pixels out.
class ScaledScreen {
 public:
  ScaledScreen(int s, Glyphs& glyphs) : s_(s), glyphs_(glyphs) {}

  int Device(double logical) const { return static_cast<int>(std::floor(logical * s_ + 0.5)); }
  double LogicalWidth(const Glyphs::Text& text) const { return text.width / s_; }
  double LogicalHeight(const Glyphs::Text& text) const { return text.height / s_; }

  // The text alone in `area` of `shot` was printed at the logical point
  // (x, y): its ink stands where the program's own rendering of it at the
  // device size puts it, give or take s device pixels, and is as wide. Ink is
  // told from the faint edges as in that rendering, whatever the colour.
  void CheckText(const Shot& shot, const Rect& area, const Glyphs::Text& text, double x, double y,
                 const std::string& what) const {
    const Rect ink = InkMask(shot, area, 0).Bounds();
    EXPECT_LE(std::abs(ink.x - (Device(x) + text.ink.area.x)), s_)
        << what << ": ink from x " << ink.x << " to " << ink.Right();
    EXPECT_LE(std::abs(ink.y - (Device(y) + text.ink.area.y)), s_)
        << what << ": ink from y " << ink.y << " to " << ink.Bottom();
    // The reveal's huge letter may come out a pixel wider or narrower again
    // where another rasteriser draws it (the Windows program's is GDI's).
    const int wide = std::max(s_, text.ink.area.w / 64);
    EXPECT_LE(std::abs(ink.w - text.ink.area.w), wide) << what << ": not as wide as its text";
  }

  // A line centred across the screen at logical height y.
  void CheckCentred(const Shot& shot, const Rect& area, std::string_view line, double points,
                    double y, const std::string& what) const {
    const Glyphs::Text& text = glyphs_.Render(Text(line), points);
    CheckText(shot, area, text, forms::HalfRounded(kScreenWidth - LogicalWidth(text)), y, what);
  }

 private:
  int s_;
  Glyphs& glyphs_;
};

// Each teleporter at s times its logical place, as its artwork with every
// pixel an s x s square, on black around it.
void CheckPictures(const Shot& table, int s) {
  const std::array<forms::Image, 3> artwork = assets::TeleporterPictures();
  for (std::size_t i = 0; i < artwork.size(); ++i) {
    const Rect logical = TeleporterPlace(static_cast<int>(i));
    const Rect place{logical.x * s, logical.y * s, logical.w * s, logical.h * s};
    const forms::Image& image = artwork[i];
    long wrong = 0, litAround = 0;
    for (int y = place.y - 1; y <= place.Bottom(); ++y) {
      for (int x = place.x - 1; x <= place.Right(); ++x) {
        if (!place.Contains(x, y)) {
          litAround += !(table.At(x, y) == kBlack);
          continue;
        }
        const std::size_t at =
            static_cast<std::size_t>((y - place.y) / s * image.width + (x - place.x) / s);
        const std::uint32_t argb = image.argb[at];
        const Rgb want{static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8),
                       static_cast<std::uint8_t>(argb)};
        wrong += !(table.At(x, y) == want);
      }
    }
    EXPECT_EQ(wrong, 0) << "picture " << i << " is not its artwork enlarged " << s << " times";
    EXPECT_EQ(litAround, 0) << "picture " << i << " reaches beyond its place";
  }
}

}  // namespace

void PlayRoundAtScale(ScaledDesktop& desktop, int s) {
  ASSERT_EQ(desktop.Screen(), (Rect{0, 0, kScreenWidth * s, kScreenHeight * s}));
  Glyphs glyphs(s);
  const ScaledScreen screen(s, glyphs);
  const Shot intro = desktop.FirstScreen();

  // The intro: the credit in the top-left corner, then the block of four
  // lines centred on the screen, all at their device size.
  const std::vector<Rect> lines = InkLines(intro, intro.area);
  ASSERT_EQ(lines.size(), 1 + screens::kIntroLines.size())
      << "the credit and four lines, nothing else";
  screen.CheckText(intro, lines[0], glyphs.Render(Text(screens::kCreditLine), kCreditPoints), 0, 0,
                   "the credit");
  const double h = screen.LogicalHeight(glyphs.Render(Text(screens::kIntroLines[0]), kLinePoints));
  double edges = 0;
  for (std::size_t k = 0; k < screens::kIntroLines.size(); ++k) {
    const double top = (kScreenHeight - 4 * h) / 2 + static_cast<double>(k) * h;
    screen.CheckCentred(intro, lines[k + 1], screens::kIntroLines[k], kLinePoints, top,
                        "intro line " + std::to_string(k + 1));
    edges += EdgeWidth(intro, lines[k + 1]) / static_cast<double>(screens::kIntroLines.size());
  }
  // As sharp as the same lines drawn at scale 1, and not those enlarged
  // (whose edges the measure tells apart).
  Glyphs unscaled;
  double unscaledEdges = 0, enlargedEdges = 0;
  for (const std::string_view line : screens::kIntroLines) {
    const Shot& pixels = unscaled.Render(Text(line), kLinePoints).pixels;
    const Shot enlarged = Enlarged(pixels, 2);
    unscaledEdges +=
        EdgeWidth(pixels, pixels.area) / static_cast<double>(screens::kIntroLines.size());
    enlargedEdges +=
        EdgeWidth(enlarged, enlarged.area) / static_cast<double>(screens::kIntroLines.size());
  }
  ASSERT_GT(enlargedEdges, 1.5 * unscaledEdges);
  EXPECT_LE(edges, 1.25 * unscaledEdges)
      << "the intro's text is blurred or enlarged: its edges are " << edges
      << " pixels wide, at scale 1 " << unscaledEdges << ", enlarged " << enlargedEdges;

  // The table: the lattice of lines 2 x s wide, every cell read in glyphs of
  // the device size, and the pictures in their places.
  desktop.Key(XK_Return);
  const Shot table = desktop.After(intro);
  const std::optional<Lattice> lattice = FindLattice(table);
  ASSERT_TRUE(lattice) << "no 11 x 11 lattice of grid grey on the table screen";
  for (const auto& lines2 : {lattice->rows, lattice->cols}) {
    for (const auto& [from, to] : lines2) EXPECT_EQ(to - from, 2 * s) << "a line of the lattice";
  }
  const Rect frame = lattice->Frame();
  EXPECT_LE(std::abs(frame.x + frame.w / 2.0 - kScreenWidth * s / 2.0), s);
  EXPECT_LE(std::abs(frame.y + frame.h / 2.0 - kScreenHeight * s / 2.0), s);
  const TableReading cells = ReadTable(table, *lattice, glyphs);
  CheckPictures(table, s);

  // Clicks at the pictures' device places reach them.
  for (int i = 0; i < 3; ++i) {
    const Rect place = TeleporterPlace(i);
    desktop.Click((place.x + place.w / 2) * s, (place.y + place.h / 2) * s);
  }
  const Shot reveal = desktop.After(table);

  // The reveal: the magic letter, read in glyphs of the device size, is the
  // letter at every multiple of 9 in the table and nowhere else.
  const Rect inside{lattice->cols.front().second, lattice->rows.front().second,
                    lattice->cols.back().first - lattice->cols.front().second,
                    lattice->rows.back().first - lattice->rows.front().second};
  const std::optional<Glyphs::Match> letter =
      glyphs.Read(InkMask(reveal, inside), Letters(), kSymbolPoints, 2 * s);
  ASSERT_TRUE(letter) << "no readable letter inside the frame";
  for (int column = 0; column < 10; ++column) {
    for (int row = 0; row < 10; ++row) {
      const CellReading& cell =
          cells[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)];
      const bool magic = std::tolower(static_cast<unsigned char>(cell.symbol[0])) ==
                         static_cast<unsigned char>(letter->text[0]);
      EXPECT_EQ(magic, cell.number % 9 == 0) << cell.number << " " << cell.symbol;
    }
  }
  const Glyphs::Text& a = glyphs.Render("A", kSymbolPoints);
  screen.CheckText(reveal, inside, glyphs.Render(letter->text, kSymbolPoints),
                   forms::HalfRounded(kScreenWidth - screen.LogicalWidth(a)),
                   forms::HalfRounded(kScreenHeight - screen.LogicalHeight(a)),
                   "the letter " + letter->text);
  const std::vector<Rect> closing = InkLines(
      reveal, Rect{0, frame.Bottom(), kScreenWidth * s, kScreenHeight * s - frame.Bottom()});
  ASSERT_EQ(closing.size(), screens::kClosingLines.size());
  const double closingHeight =
      screen.LogicalHeight(glyphs.Render(Text(screens::kClosingLines[0]), kLinePoints));
  for (std::size_t k = 0; k < screens::kClosingLines.size(); ++k) {
    screen.CheckCentred(reveal, closing[k], screens::kClosingLines[k], kLinePoints,
                        kScreenHeight - static_cast<double>(3 - k) * closingHeight,
                        "closing line " + std::to_string(k + 1));
  }

  desktop.Key(XK_Escape);
  EXPECT_EQ(desktop.WaitExit(milliseconds(2000)), 0);
  EXPECT_EQ(desktop.Stderr(), "");
}

TEST_P(DesktopScale, ARoundPlaysAtTheDesktopsScale) {
  const std::unique_ptr<ScaledDesktop> desktop = GetParam().desktop(GetParam().s);
  PlayRoundAtScale(*desktop, GetParam().s);
}

}  // namespace e2e

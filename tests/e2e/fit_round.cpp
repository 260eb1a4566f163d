// A round of the trick on a desktop whose own scale would leave too few
// logical pixels for the layout: judged from the screen, at the scale the
// program's own rules and measuring choose.
#include "tests/e2e/fit_round.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "forms/device_scale.h"
#include "forms/form.h"
#include "screens/intro_screen.h"
#include "screens/reveal_screen.h"
#include "screens/table_screen.h"
#include "tests/support/played.h"
#include "tests/support/screen_reading.h"
#include "tests/support/session.h"

namespace e2e {
namespace {

bool Meet(const Rect& a, const Rect& b) {
  return a.x < b.Right() && b.x < a.Right() && a.y < b.Bottom() && b.y < a.Bottom();
}

// A line of text read from the screen is whole: as wide as the program draws
// that text at its device size (a line cut at an edge is narrower), and
// inside the screen.
void ExpectWhole(const Rect& ink, const Glyphs::Text& text, const Rect& screen, double s,
                 const std::string& what) {
  EXPECT_LE(std::abs(ink.w - text.ink.area.w), s + 1)
      << what << ": " << ink.w << " pixels wide, drawn " << text.ink.area.w;
  EXPECT_TRUE(ink.x > 0 && ink.Right() < screen.w && ink.y >= 0 && ink.Bottom() <= screen.h)
      << what << ": from (" << ink.x << ", " << ink.y << ") to (" << ink.Right() << ", "
      << ink.Bottom() << ") on " << screen.w << " x " << screen.h;
}

}  // namespace

TEST_P(Fit, TheWholeTrickShowsAndPlaysAtTheScaleChosen) {
  const FitCase& c = GetParam();
  const ChosenScale chosen = ProgramsScale(c.desktopScale, c.width, c.height);
  const double s = chosen.s;
  // Where even scale 1 is too small for the layout, the screens keep the
  // overlap they have there (the bottom picture over the table's foot).
  const bool fits =
      chosen.least.width * s <= c.width + 1e-9 && chosen.least.height * s <= c.height + 1e-9;
  EXPECT_TRUE(fits || s == 1) << "the scale went down, and still the layout does not fit";
  EXPECT_GE(s, 1);
  EXPECT_LE(s, c.desktopScale.Factor());

  const std::unique_ptr<ScaledDesktop> desktop = c.desktop();
  const Rect screen = desktop->Screen();
  ASSERT_EQ(screen, (Rect{0, 0, c.width, c.height}));
  const Shot intro = desktop->FirstScreen();
  Glyphs glyphs(s);

  // The intro: the credit and four lines, each whole, as sharp as at scale 1.
  const std::vector<Rect> introLines = InkLines(intro, intro.area);
  ASSERT_EQ(introLines.size(), 1 + screens::kIntroLines.size());
  Glyphs unscaled;
  double edges = 0, unscaledEdges = 0;
  for (std::size_t k = 0; k < screens::kIntroLines.size(); ++k) {
    const std::string line(screens::kIntroLines[k]);
    ExpectWhole(introLines[k + 1], glyphs.Render(line, kLinePoints), screen, s,
                "intro line " + std::to_string(k + 1));
    edges += EdgeWidth(intro, introLines[k + 1]);
    const Shot& plain = unscaled.Render(line, kLinePoints).pixels;
    unscaledEdges += EdgeWidth(plain, plain.area);
  }
  EXPECT_LE(edges, 1.25 * unscaledEdges) << "the intro's text is blurred or enlarged";

  // The table: the instructions whole above the grid, the pictures beside
  // and below it, none meeting it.
  desktop->Key(XK_Return);
  const Shot table = desktop->After(intro);
  const std::optional<Lattice> lattice = FindLattice(table);
  ASSERT_TRUE(lattice) << "no lattice on the table screen";
  const Rect frame = lattice->Frame();
  const std::vector<Rect> instructions = InkLines(table, Rect{0, 0, screen.w, frame.y});
  ASSERT_EQ(instructions.size(), screens::kInstructions.size())
      << "the instructions do not all lie above the grid";
  for (std::size_t k = 0; k < instructions.size(); ++k) {
    ExpectWhole(instructions[k],
                glyphs.Render(std::string(screens::kInstructions[k]), kTablePoints), screen, s,
                "instruction " + std::to_string(k + 1));
  }
  std::array<Rect, 3> pictures{};
  for (int i = 0; i < 3; ++i) {
    const std::optional<Rect> picture = PictureOnScreen(table, i, s);
    ASSERT_TRUE(picture) << "picture " << i << " is not on the screen at " << s
                         << " times its size";
    pictures[static_cast<std::size_t>(i)] = *picture;
    EXPECT_TRUE(picture->x >= 0 && picture->y >= 0 && picture->Right() <= screen.w &&
                picture->Bottom() <= screen.h)
        << "picture " << i << " is cut by the screen's edge";
    if (fits || i != 1) {
      EXPECT_FALSE(Meet(*picture, frame)) << "picture " << i << " meets the grid";
    }
  }
  const TableReading cells = ReadTable(table, *lattice, glyphs);

  // The round: the three pictures clicked where they are, and the letter
  // revealed is the table's.
  for (const Rect& picture : pictures) {
    desktop->Click(picture.x + picture.w / 2, picture.y + picture.h / 2);
  }
  const Shot reveal = desktop->After(table);
  ASSERT_TRUE(OnlyGreys(reveal, reveal.area)) << "the three clicks did not reveal";
  const Rect inside{lattice->cols.front().second, lattice->rows.front().second,
                    lattice->cols.back().first - lattice->cols.front().second,
                    lattice->rows.back().first - lattice->rows.front().second};
  const std::optional<Glyphs::Match> letter = glyphs.Read(
      InkMask(reveal, inside), Letters(), kSymbolPoints, 2 * static_cast<int>(std::ceil(s)));
  ASSERT_TRUE(letter) << "no readable letter inside the frame";
  for (const auto& column : cells) {
    for (const CellReading& cell : column) {
      const bool magic = std::tolower(static_cast<unsigned char>(cell.symbol[0])) ==
                         static_cast<unsigned char>(letter->text[0]);
      EXPECT_EQ(magic, cell.number % 9 == 0) << cell.number << " " << cell.symbol;
    }
  }
  // The closing lines whole, below the frame. At a fractional scale the
  // frame's sides, each rounded as a whole, may reach a pixel below its foot.
  int below = frame.Bottom();
  while (below < screen.h && (reveal.At(frame.x, below) == kGridGrey ||
                              reveal.At(frame.Right() - 1, below) == kGridGrey)) {
    ++below;
  }
  const std::vector<Rect> closing = InkLines(reveal, Rect{0, below, screen.w, screen.h - below});
  ASSERT_EQ(closing.size(), screens::kClosingLines.size())
      << "the closing lines do not all lie below the frame";
  for (std::size_t k = 0; k < closing.size(); ++k) {
    ExpectWhole(closing[k], glyphs.Render(std::string(screens::kClosingLines[k]), kLinePoints),
                screen, s, "closing line " + std::to_string(k + 1));
  }

  desktop->Key(XK_Escape);
  EXPECT_EQ(desktop->WaitExit(std::chrono::milliseconds(2000)), 0);
  EXPECT_EQ(desktop->Stderr(), "");
}

}  // namespace e2e

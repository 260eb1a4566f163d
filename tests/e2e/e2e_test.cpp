// The real program on a private X server, played as a person plays it: keys
// and clicks through XTest, and everything judged from the screen's pixels.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "forms/form.h"
#include "screens/intro_screen.h"
#include "screens/reveal_screen.h"
#include "tests/support/printing.h"
#include "tests/support/screen_reading.h"
#include "tests/support/session.h"

namespace e2e {
namespace {

// Rows of the tables print by their names.
using testing_support::PrintTo;

using namespace std::chrono_literals;

// The screens' own texts, and the size the window opens with.
using screens::kClosingLines;
using screens::kCreditLine;
using screens::kIntroLines;
constexpr double kCreditPoints = forms::Form::kDesignFontSize;

std::string Sameness(const Shot& before, const Shot& after) {
  return Describe(Compare(before, after));
}

bool IsGrey(Rgb p) {
  return p.r == p.g && p.g == p.b;
}

Rgb Brightest(const Shot& shot, const Rect& area) {
  Rgb brightest;
  for (int y = area.y; y < area.Bottom(); ++y) {
    for (int x = area.x; x < area.Right(); ++x) {
      if (Brightness(shot.At(x, y)) > Brightness(brightest)) brightest = shot.At(x, y);
    }
  }
  return brightest;
}

// A line of text whose ink was found at `ink`, against the same text drawn by
// the program's back end: centred across the screen once the glyphs' bearings
// are allowed for, and as wide as that text. Returns the top of the line's
// box, where the program placed it.
double CheckCentredLine(const Rect& ink, const Glyphs::Text& text, const std::string& what) {
  const double boxLeft = ink.x - text.ink.area.x;
  EXPECT_LE(std::abs(boxLeft + text.width / 2 - kScreenWidth / 2.0), 1.5)
      << what << ": ink from x " << ink.x << " to " << ink.Right() << " is not centred";
  EXPECT_LE(std::abs(ink.w - text.ink.area.w), 2) << what << ": not as wide as its text";
  return ink.y - text.ink.area.y;
}

// The number 00 to 99 each once, the magic letter at every multiple of 9 and
// nowhere else in either case, in light colours.
void CheckTable(const TableReading& table, const std::string& magic) {
  ASSERT_EQ(magic.size(), 1u);
  std::array<int, 100> seen{};
  for (int column = 0; column < 10; ++column) {
    for (int row = 0; row < 10; ++row) {
      const CellReading& cell =
          table[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)];
      const std::string where = "cell (" + std::to_string(column) + ", " + std::to_string(row) +
                                ") shows " + std::to_string(cell.number) + " " + cell.symbol;
      ++seen[static_cast<std::size_t>(cell.number)];
      if (cell.number % 9 == 0) {
        EXPECT_EQ(cell.symbol, magic) << where;
      } else {
        EXPECT_NE(std::tolower(static_cast<unsigned char>(cell.symbol[0])), magic[0]) << where;
      }
      for (const int component : {cell.colour.r, cell.colour.g, cell.colour.b}) {
        EXPECT_GE(component, 225) << where << " in a colour that is not light";
      }
    }
  }
  for (int n = 0; n < 100; ++n) EXPECT_EQ(seen[static_cast<std::size_t>(n)], 1) << "number " << n;
}

// The table's lattice: equal square cells, the whole centred on the screen.
Lattice CheckLattice(const Shot& table) {
  const std::optional<Lattice> lattice = FindLattice(table);
  if (!lattice) throw std::runtime_error("no 11 x 11 lattice of grid grey on the table screen");
  const int cell = lattice->cols[1].first - lattice->cols[0].first;
  for (std::size_t i = 0; i + 1 < 11; ++i) {
    EXPECT_EQ(lattice->cols[i + 1].first - lattice->cols[i].first, cell) << "column " << i;
    EXPECT_EQ(lattice->rows[i + 1].first - lattice->rows[i].first, cell) << "row " << i;
  }
  const Rect frame = lattice->Frame();
  EXPECT_LE(std::abs(frame.x + frame.w / 2.0 - kScreenWidth / 2.0), 1.0);
  EXPECT_LE(std::abs(frame.y + frame.h / 2.0 - kScreenHeight / 2.0), 1.0);
  return *lattice;
}

// Each teleporter shows exactly its artwork at its place, on black around it.
void CheckTeleporterPlacesShown(const Shot& table) {
  const std::array<forms::Image, 3> artwork = assets::TeleporterPictures();
  for (std::size_t i = 0; i < artwork.size(); ++i) {
    const Rect place = TeleporterPlace(static_cast<int>(i));
    const forms::Image& image = artwork[i];
    ASSERT_EQ(image.width, place.w);
    ASSERT_EQ(image.height, place.h);
    long wrong = 0, litAround = 0;
    for (int y = place.y - 1; y <= place.Bottom(); ++y) {
      for (int x = place.x - 1; x <= place.Right(); ++x) {
        if (place.Contains(x, y)) {
          const std::uint32_t argb =
              image.argb[static_cast<std::size_t>((y - place.y) * image.width + x - place.x)];
          const Rgb want{static_cast<std::uint8_t>(argb >> 16),
                         static_cast<std::uint8_t>(argb >> 8), static_cast<std::uint8_t>(argb)};
          wrong += !(table.At(x, y) == want);
        } else {
          litAround += !(table.At(x, y) == kBlack);
        }
      }
    }
    EXPECT_EQ(wrong, 0) << "picture " << i << " does not show its artwork at its place";
    EXPECT_EQ(litAround, 0) << "picture " << i << " reaches beyond its place";
    // The dark middle is the picture's own near-black, so the picture is
    // opaque there and not a hole onto the window.
    EXPECT_EQ(table.At(place.x + place.w / 2, place.y + place.h / 2), (Rgb{4, 2, 4}))
        << "picture " << i;
  }
}

// The reveal: the pictures gone, the outer frame of the table in grid grey,
// one huge letter in the middle and three closing lines at the bottom.
// Returns the letter.
std::string CheckReveal(const Shot& reveal, const Lattice& lattice, Glyphs& glyphs) {
  long coloured = 0;
  for (const Rgb p : reveal.pixels) coloured += !IsGrey(p);
  EXPECT_EQ(coloured, 0) << "the reveal shows colour: a picture is still there";

  // The letter, alone inside the frame.
  const Rect frame = lattice.Frame();
  const Rect inside{lattice.cols.front().second, lattice.rows.front().second,
                    lattice.cols.back().first - lattice.cols.front().second,
                    lattice.rows.back().first - lattice.rows.front().second};
  const Rect ink = NonBlackBounds(reveal, inside);

  // Grid grey exactly on the frame: no inner lattice line is left. (The
  // letter's smooth edges hold greys of every shade.)
  const auto in = [](int v, const std::pair<int, int>& band) {
    return v >= band.first && v < band.second;
  };
  long offFrame = 0, missing = 0;
  for (int y = frame.y; y < frame.Bottom(); ++y) {
    for (int x = frame.x; x < frame.Right(); ++x) {
      if (ink.Contains(x, y)) continue;
      const bool onFrame =
          frame.Contains(x, y) && (in(y, lattice.rows.front()) || in(y, lattice.rows.back()) ||
                                   in(x, lattice.cols.front()) || in(x, lattice.cols.back()));
      const bool grey = reveal.At(x, y) == kGridGrey;
      offFrame += grey && !onFrame;
      missing += onFrame && !grey;
    }
  }
  EXPECT_EQ(offFrame, 0) << "grid grey off the table's outer frame";
  EXPECT_EQ(missing, 0) << "the frame is not a whole grid grey outline";

  // Around the frame, above the closing lines: black.
  EXPECT_EQ(NonBlackBounds(reveal, Rect{0, 0, kScreenWidth, frame.y}).w, 0);
  EXPECT_EQ(NonBlackBounds(reveal, Rect{0, frame.y, frame.x, frame.h}).w, 0);
  EXPECT_EQ(
      NonBlackBounds(reveal, Rect{frame.Right(), frame.y, kScreenWidth - frame.Right(), frame.h}).w,
      0);

  // The letter, centred by the extent of "A".
  const std::optional<Glyphs::Match> letter =
      glyphs.Read(InkMask(reveal, inside), Letters(), kSymbolPoints, 2);
  if (!letter) throw std::runtime_error("no readable letter inside the frame");
  EXPECT_TRUE(std::islower(static_cast<unsigned char>(letter->text[0])))
      << "the revealed letter " << letter->text << " is a capital";
  const Glyphs::Text& shape = glyphs.Render(letter->text, kSymbolPoints);
  const Glyphs::Text& a = glyphs.Render("A", kSymbolPoints);
  const int left = static_cast<int>(std::floor((kScreenWidth - a.width) / 2));
  const int top = static_cast<int>(std::floor((kScreenHeight - a.height) / 2));
  EXPECT_LE(std::abs(ink.x - (left + shape.ink.area.x)), 2) << "letter " << letter->text;
  EXPECT_LE(std::abs(ink.y - (top + shape.ink.area.y)), 2) << "letter " << letter->text;
  EXPECT_LE(std::abs(ink.w - shape.ink.area.w), 2) << "letter " << letter->text;
  EXPECT_LE(std::abs(ink.h - shape.ink.area.h), 2) << "letter " << letter->text;
  EXPECT_EQ(Brightest(reveal, inside), kWhite);

  // Three white lines, the last one ending at the bottom edge.
  const std::vector<Rect> lines =
      InkLines(reveal, Rect{0, frame.Bottom(), kScreenWidth, kScreenHeight - frame.Bottom()});
  EXPECT_EQ(lines.size(), kClosingLines.size());
  const double h = glyphs.Render(kClosingLines[0], kLinePoints).height;
  for (std::size_t k = 0; k < std::min(lines.size(), kClosingLines.size()); ++k) {
    const std::string what = "closing line " + std::to_string(k + 1);
    const double boxTop =
        CheckCentredLine(lines[k], glyphs.Render(kClosingLines[k], kLinePoints), what);
    EXPECT_LE(std::abs(boxTop - (kScreenHeight - static_cast<double>(3 - k) * h)), 1.0) << what;
    EXPECT_EQ(Brightest(reveal, lines[k]), kWhite) << what;
  }
  return letter->text;
}

bool SameTable(const TableReading& a, const TableReading& b) {
  for (std::size_t c = 0; c < 10; ++c) {
    for (std::size_t r = 0; r < 10; ++r) {
      if (a[c][r].number != b[c][r].number || a[c][r].symbol != b[c][r].symbol) return false;
    }
  }
  return true;
}

TEST(Intro, FillsTheScreenWithFourCentredLinesAndADimCredit) {
  Session session;
  Glyphs glyphs;
  const Shot intro = session.WaitForFirstPaint();
  EXPECT_EQ(session.Geometry(session.ProgramWindow()), (Rect{0, 0, kScreenWidth, kScreenHeight}));

  // Every run of rows with anything drawn in it: the credit, then the four
  // lines. Outside these runs' ink the screen is black.
  const std::vector<Rect> lines = InkLines(intro, intro.area);
  ASSERT_EQ(lines.size(), 1 + kIntroLines.size()) << "the credit and four lines, nothing else";

  // The credit is printed at the window's corner: its ink lies where the
  // program's face puts the ink of that text drawn at (0, 0).
  const Rect credit = lines[0];
  const Rect creditInk = InkMask(intro, credit, 0).Bounds();  // dim, so no floor
  const Rect faceInk = glyphs.Render(kCreditLine, kCreditPoints).ink.area;
  EXPECT_LE(std::abs(creditInk.x - faceInk.x), 1) << "the credit starts at the left edge";
  EXPECT_LE(std::abs(creditInk.y - faceInk.y), 1) << "the credit starts at the top edge";
  EXPECT_LE(std::abs(creditInk.w - faceInk.w), 2) << "the credit is as wide as its text";
  EXPECT_LE(std::abs(creditInk.h - faceInk.h), 2) << "the credit is as high as its text";
  long nearDim = 0;
  for (int y = credit.y; y < credit.Bottom(); ++y) {
    for (int x = credit.x; x < credit.Right(); ++x) {
      const Rgb p = intro.At(x, y);
      EXPECT_TRUE(IsGrey(p) && p.r <= 32) << "credit pixel (" << x << ", " << y << ")";
      nearDim += p.r >= 28;
    }
  }
  EXPECT_GE(nearDim, 20) << "the credit is drawn in dim grey";

  const double h = glyphs.Render(kIntroLines[0], kLinePoints).height;
  std::vector<double> tops;
  for (std::size_t k = 0; k < kIntroLines.size(); ++k) {
    const std::string what = "intro line " + std::to_string(k + 1);
    tops.push_back(
        CheckCentredLine(lines[k + 1], glyphs.Render(kIntroLines[k], kLinePoints), what));
    EXPECT_EQ(Brightest(intro, lines[k + 1]), kWhite) << what;
  }
  // One block of four lines, one under the other, centred vertically.
  EXPECT_LE(std::abs(tops[0] - (kScreenHeight - 4 * h) / 2), 1.0);
  for (std::size_t k = 1; k < tops.size(); ++k) {
    EXPECT_LE(std::abs(tops[k] - tops[0] - static_cast<double>(k) * h), 1.0) << "line " << k + 1;
  }
}

TEST(Intro, IgnoresEveryKeyButEnterAndEscape) {
  Session session;
  const Shot intro = session.WaitForFirstPaint();
  for (const KeySym key : {XK_a, XK_z, XK_5, XK_0, XK_space, XK_Tab, XK_Left, XK_Right, XK_Up,
                           XK_Down, XK_F1, XK_Shift_L, XK_Control_L, XK_Alt_L}) {
    session.Key(key);
  }
  EXPECT_EQ(Sameness(intro, session.Settle(intro)), "identical");

  session.Key(XK_Escape);
  EXPECT_EQ(session.Prog().WaitExit(1000ms), 0) << "Escape ends the program at once";
  EXPECT_EQ(session.Prog().Stderr(), "");
}

struct Modifier {
  const char* name;
  KeySym key;
};

class EscapeWithModifier : public testing::TestWithParam<Modifier> {};

TEST_P(EscapeWithModifier, EndsTheProgram) {
  Session session;
  session.WaitForFirstPaint();
  session.Key(XK_Escape, {GetParam().key});
  EXPECT_EQ(session.Prog().WaitExit(1000ms), 0);
}

INSTANTIATE_TEST_SUITE_P(Intro, EscapeWithModifier,
                         testing::Values(Modifier{"Shift", XK_Shift_L},
                                         Modifier{"Ctrl", XK_Control_L}, Modifier{"Alt", XK_Alt_L}),
                         testing_support::CaseName());

TEST(Trick, TwoRoundsAsAPersonPlaysThem) {
  Session session;
  Glyphs glyphs;
  const Shot intro = session.WaitForFirstPaint();

  // Round one: the table, the teleporters, and three of four clicks that
  // change nothing.
  session.Key(XK_Return);
  const Shot table1 = session.Settle(intro);
  const Lattice lattice1 = CheckLattice(table1);
  CheckTeleporterPlacesShown(table1);
  const TableReading read1 = ReadTable(table1, lattice1, glyphs);

  for (const int picture : {2, 2, 0}) ClickPicture(session, picture);
  EXPECT_EQ(Sameness(table1, session.Settle(table1)), "identical")
      << "two of the three teleporters must not reveal";

  ClickPicture(session, 1);
  const Shot reveal1 = session.Settle(table1);
  const std::string magic1 = CheckReveal(reveal1, lattice1, glyphs);
  CheckTable(read1, magic1);

  // Round two from Shift+Enter: a new table whose teleporters all count anew,
  // and Enter on it changes nothing.
  session.Key(XK_Return, {XK_Shift_L});
  const Shot table2 = session.Settle(reveal1);
  const Lattice lattice2 = CheckLattice(table2);
  CheckTeleporterPlacesShown(table2);
  const TableReading read2 = ReadTable(table2, lattice2, glyphs);
  EXPECT_FALSE(SameTable(read1, read2)) << "round two shows the table of round one again";

  ClickPicture(session, 0);
  ClickPicture(session, 2);
  session.Key(XK_Return);
  EXPECT_EQ(Sameness(table2, session.Settle(table2)), "identical")
      << "the marks of round one were kept, or Enter changed the table";

  ClickPicture(session, 1);
  const Shot reveal2 = session.Settle(table2);
  CheckTable(read2, CheckReveal(reveal2, lattice2, glyphs));

  session.Key(XK_Escape);
  EXPECT_EQ(session.Prog().WaitExit(1000ms), 0);
  EXPECT_EQ(session.Prog().Stderr(), "");
}

// A teleporter counts only the left button's click: the right and the middle
// buttons on all three change nothing, and the three left clicks after them
// still reveal.
TEST(Trick, OnlyTheLeftButtonClicksATeleporter) {
  Session session;
  Shot table = session.WaitForFirstPaint();
  session.Key(XK_Return);
  table = session.Settle(table);
  for (const unsigned button : {Button3, Button2}) {
    for (int picture = 0; picture < 3; ++picture) {
      const Rect place = TeleporterPlace(picture);
      session.Click(place.x + place.w / 2, place.y + place.h / 2, button);
    }
  }
  EXPECT_EQ(Sameness(table, session.Settle(table)), "identical")
      << "another button than the left one marked a teleporter";
  for (int picture = 0; picture < 3; ++picture) ClickPicture(session, picture);
  const Shot reveal = session.Settle(table);
  EXPECT_NE(Sameness(table, reveal), "identical") << "the three left clicks did not reveal";
  session.Key(XK_Escape);
  EXPECT_EQ(session.Prog().WaitExit(1000ms), 0);
}

// Each screen after the first is shown by presenting only what changed; the
// window covered whole and uncovered again after each one comes back exactly
// as it was.
TEST(Trick, EveryScreenComesBackWholeWhenTheWindowIsCoveredAndUncovered) {
  Session session;
  Shot shown = session.WaitForFirstPaint();
  const struct {
    const char* what;
    std::function<void()> change;
  } steps[] = {
      {"the table", [&] { session.Key(XK_Return); }},
      {"the reveal",
       [&] {
         for (const int picture : {0, 1, 2}) ClickPicture(session, picture);
       }},
      {"the second table", [&] { session.Key(XK_Return); }},
  };
  for (const auto& step : steps) {
    step.change();
    const Shot before = session.Settle(shown);
    EXPECT_NE(Sameness(shown, before), "identical") << step.what << " did not show";
    session.CoverAndUncover(before.area);
    shown = session.Settle(before);
    EXPECT_EQ(Sameness(before, shown), "identical") << step.what << " covered and uncovered";
  }
}

// Settle relies on the program's window keeping an uncovered part as it was
// until the program itself repaints it; a server that filled it with a
// background would end the wait before the program had handled its input.
TEST(Harness, UncoveredAreaWaitsForTheProgramToRepaint) {
  Session session;
  const Shot intro = session.WaitForFirstPaint();
  const Rect area = session.ProbeArea(intro);

  ASSERT_EQ(kill(session.Prog().Pid(), SIGSTOP), 0);
  session.CoverAndUncover(area);
  const Shot stopped = session.Grab(area);
  const bool untouched = std::all_of(stopped.pixels.begin(), stopped.pixels.end(),
                                     [](Rgb p) { return p == Session::kProbeColour; });
  ASSERT_EQ(kill(session.Prog().Pid(), SIGCONT), 0);
  EXPECT_TRUE(untouched) << "something repainted the area while the program was stopped";

  EXPECT_EQ(Sameness(intro, session.Settle(intro)), "identical")
      << "covered and uncovered, the screen is repainted exactly as it was";
}

}  // namespace
}  // namespace e2e

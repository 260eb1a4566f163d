// Changing the monitor's mode, and comparing what the program drew before
// and after.
#include "tests/e2e/mode_change.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "tests/support/real_desktops.h"
#include "tests/support/screen_reading.h"

namespace e2e {

namespace {

// Runs `command` on the session's display; fails with its complaint.
void Run(Session& session, const std::string& command, const std::string& what) {
  Program program(command, session.Server().Name());
  const std::optional<int> status = program.WaitExit(std::chrono::milliseconds(30000));
  if (status != 0) throw std::runtime_error(what + " failed: " + program.Stderr());
}

}  // namespace

void ChangeMode(Session& session, int width, int height) {
  // The first connected output, and a mode of that size for it. The timings
  // only need to make a valid mode line: nothing scans it out.
  const std::string output = "out=$(xrandr | sed -n \"s/ connected.*//p\" | head -n 1)";
  std::ostringstream name, make, set;
  name << "mindpeek-" << width << "x" << height;
  make << "sh -c '" << output << " && { xrandr --newmode " << name.str() << " 60 " << width << " "
       << width + 8 << " " << width + 16 << " " << width + 24 << " " << height << " " << height + 2
       << " " << height + 4 << " " << height + 6 << " 2>/dev/null; "
       << "xrandr --addmode $out " << name.str() << " 2>/dev/null; true; }'";
  Run(session, make.str(), "making the mode " + name.str());
  if (const char* command = std::getenv("MINDPEEK_E2E_SET_MODE"); command && *command) {
    set << command << " " << width << " " << height;
  } else {
    set << "sh -c '" << output << " && xrandr --output $out --mode " << name.str() << "'";
  }
  Run(session, set.str(), "setting the mode " + name.str());
  if (!(session.Screen() == (Rect{0, 0, width, height}))) {
    throw std::runtime_error("the screen did not take the mode " + name.str());
  }
}

bool ModeChangesReachTheProgram() {
  const char* set = std::getenv("MINDPEEK_E2E_SET_MODE");
  return LaunchCommand().rfind("wine ", 0) != 0 || (set && *set);
}

Shot AfterModeChange(Session& session, const std::function<bool(const Shot&)>& drawn,
                     const std::string& what) {
  Rect window;
  try {
    const Shot shot = session.WaitForScreen(
        [&](const Shot& s) {
          window = session.Geometry(session.ProgramWindow());
          return window.x <= 0 && window.y <= 0 && window.Right() >= s.area.w &&
                 window.Bottom() >= s.area.h && drawn(s);
        },
        what);
    return session.Settle(shot);
  } catch (const std::exception& e) {
    KeepForAPerson(session.Grab(),
                   testing::UnitTest::GetInstance()->current_test_info()->name() + ("-" + what));
    throw std::runtime_error(std::string(e.what()) + " (the window at " + std::to_string(window.x) +
                             "," + std::to_string(window.y) + ", " + std::to_string(window.w) +
                             " x " + std::to_string(window.h) + ")");
  }
}

Seen SeenAt(const Shot& shot, const Rect& area) {
  Shot pixels{area, {}, shot.bits};
  for (int y = area.y; y < area.Bottom(); ++y) {
    for (int x = area.x; x < area.Right(); ++x) pixels.pixels.push_back(shot.At(x, y));
  }
  return {area, pixels};
}

void ExpectMoved(const Seen& before, const Seen& after, int dx, int dy, const std::string& what) {
  EXPECT_LE(std::abs(after.area.x - before.area.x - dx), 1)
      << what << ": from x " << before.area.x << " to " << after.area.x << ", not by " << dx;
  EXPECT_LE(std::abs(after.area.y - before.area.y - dy), 1)
      << what << ": from y " << before.area.y << " to " << after.area.y << ", not by " << dy;
  EXPECT_EQ(after.area.w, before.area.w) << what << ": not as wide as before";
  EXPECT_EQ(after.area.h, before.area.h) << what << ": not as high as before";
  EXPECT_TRUE(after.pixels.pixels == before.pixels.pixels)
      << what << ": drawn otherwise than before";
}

namespace {

constexpr Rect kLarge{0, 0, 1920, 1080};
constexpr Rect kSmall{0, 0, 1280, 800};

// The reveal's frame: the grid grey outline around the letter, told from the
// grey edges of the letters by the length of its lines.
Rect FrameOfReveal(const Shot& shot) {
  constexpr int kLongest = 100;  // far longer than any run of one grey in a text
  int left = shot.area.w, top = -1, right = 0, bottom = -1;
  for (int y = 0; y < shot.area.h; ++y) {
    int run = 0;
    for (int x = 0; x < shot.area.w; ++x) {
      run = shot.At(x, y) == shot.Shown(kGridGrey) ? run + 1 : 0;
      if (run < kLongest) continue;
      if (top < 0) top = y;
      bottom = y + 1;
      left = std::min(left, x + 1 - run);
      right = std::max(right, x + 1);
    }
  }
  return top >= 0 ? Rect{left, top, right - left, bottom - top} : Rect{};
}

Rect Inside(const Rect& frame) {
  constexpr int kLine = 2;
  return Rect{frame.x + kLine, frame.y + kLine, frame.w - 2 * kLine, frame.h - 2 * kLine};
}

// What a person sees of a screen, thing by thing, and how far each moves when
// the screen goes from `from` to `to`: what is centred moves by half the
// change, what stands at the top stays, what stands at the bottom moves by
// all of it.
struct Thing {
  Seen seen;
  int dx, dy;
};
std::vector<Thing> Things(const Shot& shot, Screen screen, const Rect& from, const Rect& to) {
  const int halfX = (to.w - from.w) / 2, halfY = (to.h - from.h) / 2, allY = to.h - from.h;
  std::vector<Thing> things;
  if (screen == Screen::kIntro) {
    const std::vector<Rect> lines = InkLines(shot, shot.area);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // The credit stays in the top-left corner.
      things.push_back({SeenAt(shot, lines[i]), i == 0 ? 0 : halfX, i == 0 ? 0 : halfY});
    }
    return things;
  }
  if (screen == Screen::kTable) {
    const std::optional<Lattice> lattice = FindLattice(shot);
    if (!lattice) return things;
    const Rect frame = lattice->Frame();
    for (const Rect& line : InkLines(shot, Rect{0, 0, shot.area.w, frame.y})) {
      things.push_back({SeenAt(shot, line), halfX, 0});
    }
    // The cells with their colours, the separators and the lattice.
    things.push_back({SeenAt(shot, frame), halfX, halfY});
    return things;
  }
  const Rect frame = FrameOfReveal(shot);
  if (frame.w == 0) return things;
  things.push_back({SeenAt(shot, frame), halfX, halfY});
  things.push_back({SeenAt(shot, NonBlackBounds(shot, Inside(frame))), halfX, halfY});
  for (const Rect& line :
       InkLines(shot, Rect{0, frame.Bottom(), shot.area.w, shot.area.h - frame.Bottom()})) {
    things.push_back({SeenAt(shot, line), halfX, allY});
  }
  return things;
}

bool MovedAsLaidOut(const std::vector<Thing>& before, const std::vector<Seen>& after) {
  if (before.size() != after.size()) return false;
  for (std::size_t i = 0; i < before.size(); ++i) {
    const Rect& was = before[i].seen.area;
    const Rect& is = after[i].area;
    if (std::abs(is.x - was.x - before[i].dx) > 1 || std::abs(is.y - was.y - before[i].dy) > 1 ||
        is.w != was.w || is.h != was.h) {
      return false;
    }
  }
  return true;
}

std::vector<Seen> SeenOf(const std::vector<Thing>& things) {
  std::vector<Seen> seen;
  for (const Thing& thing : things) seen.push_back(thing.seen);
  return seen;
}

const char* Named(Screen screen) {
  return screen == Screen::kIntro ? "intro" : screen == Screen::kTable ? "table" : "reveal";
}

// The monitor after its mode changed from `from` to `to`, checked.
Shot Changed(ChangingMonitor& monitor, const Shot& before, Screen screen, const Rect& from,
             const Rect& to) {
  EXPECT_FALSE(Things(before, screen, from, to).empty())
      << "nothing read on the " << Named(screen) << " before the change";
  monitor.SetMode(to.w, to.h);
  const std::string what = std::string("the ") + Named(screen) + " drawn anew for " +
                           std::to_string(to.w) + " x " + std::to_string(to.h);
  const Shot after = monitor.Await(
      [&](const Shot& shot) { return DrawnAnew(before, shot, screen, from, to); }, what);
  ExpectDrawnAnew(before, after, screen, from, to, what);
  return after;
}

// The letter in the reveal's frame.
std::string RevealedLetter(const Shot& reveal, Glyphs& glyphs) {
  const std::optional<Glyphs::Match> letter =
      glyphs.Read(InkMask(reveal, Inside(FrameOfReveal(reveal))), Letters(), kSymbolPoints, 2);
  return letter ? letter->text : "";
}

// The letter at every multiple of 9 of the table as read from the screen.
std::string MagicLetter(const Shot& table, Glyphs& glyphs) {
  const std::optional<Lattice> lattice = FindLattice(table);
  if (!lattice) return "";
  const TableReading cells = ReadTable(table, *lattice, glyphs);
  for (const auto& column : cells) {
    for (const CellReading& cell : column) {
      if (cell.number == 9) {
        return std::string(
            1, static_cast<char>(std::tolower(static_cast<unsigned char>(cell.symbol.at(0)))));
      }
    }
  }
  return "";
}

}  // namespace

bool DrawnAnew(const Shot& before, const Shot& after, Screen screen, const Rect& from,
               const Rect& to) {
  return after.area == to &&
         MovedAsLaidOut(Things(before, screen, from, to), SeenOf(Things(after, screen, to, to))) &&
         (screen != Screen::kTable || ShowsAllPictures(after, to.w, to.h));
}

void ExpectDrawnAnew(const Shot& before, const Shot& after, Screen screen, const Rect& from,
                     const Rect& to, const std::string& what) {
  const std::vector<Thing> was = Things(before, screen, from, to);
  const std::vector<Thing> now = Things(after, screen, to, to);
  EXPECT_EQ(now.size(), was.size()) << what << ": not the same things on the screen";
  for (std::size_t i = 0; i < std::min(now.size(), was.size()); ++i) {
    ExpectMoved(was[i].seen, now[i].seen, was[i].dx, was[i].dy,
                what + ", thing " + std::to_string(i + 1));
  }
  if (screen == Screen::kTable) {
    EXPECT_TRUE(ShowsAllPictures(after, to.w, to.h)) << what << ": the pictures";
  } else {
    EXPECT_TRUE(OnlyGreys(after, after.area)) << what << ": pictures or colours show";
  }
}

void PlayThroughModeChanges(ChangingMonitor& monitor, Screen screen) {
  Session& session = monitor.Of();
  Glyphs glyphs;
  const auto click = [&](int index, const Rect& size) {
    ClickPicture(session, index, size.w, size.h);
  };
  // Enter on the intro or the reveal: the table on the whole monitor.
  const auto enter = [&](const Shot& current) {
    session.Key(XK_Return);
    Shot table = monitor.After(current, true);
    EXPECT_TRUE(ShowsAllPictures(table, table.area.w, table.area.h)) << "Enter showed no table";
    return table;
  };
  // Each click handled before the next: a window manager's grab of the
  // button can otherwise lose one that comes on another's heels.
  const auto reveal = [&](const Shot& table) {
    click(0, table.area);
    monitor.After(table, false);
    click(1, table.area);
    monitor.After(table, false);
    click(2, table.area);
    return monitor.After(table, true);
  };
  Shot shot = monitor.FirstScreen();
  ASSERT_EQ(shot.area, kLarge);
  std::string magic;
  if (screen != Screen::kIntro) {
    shot = enter(shot);
    magic = MagicLetter(shot, glyphs);
  }
  if (screen == Screen::kTable) {
    click(0, kLarge);
    shot = monitor.After(shot, false);
  }
  if (screen == Screen::kReveal) {
    shot = reveal(shot);
    ASSERT_TRUE(OnlyGreys(shot, shot.area)) << "three clicks did not reveal";
  }

  shot = Changed(monitor, shot, screen, kLarge, kSmall);
  if (screen == Screen::kTable) {
    // Still a mark short after this click, at the picture's new place.
    click(1, kSmall);
    shot = monitor.After(shot, false);
    EXPECT_TRUE(ShowsAllPictures(shot, kSmall.w, kSmall.h)) << "the table went after two marks";
  }
  shot = Changed(monitor, shot, screen, kSmall, kLarge);

  switch (screen) {
    case Screen::kIntro:
      shot = enter(shot);
      magic = MagicLetter(shot, glyphs);
      shot = reveal(shot);
      break;
    case Screen::kTable:
      click(2, kLarge);
      shot = monitor.After(shot, true);
      EXPECT_TRUE(OnlyGreys(shot, shot.area)) << "the marks made before the changes were lost";
      break;
    case Screen::kReveal:
      enter(shot);
      break;
  }
  if (screen != Screen::kReveal) {
    EXPECT_FALSE(magic.empty()) << "the table's letters could not be read";
    EXPECT_EQ(RevealedLetter(shot, glyphs), magic) << "the letter read is not the table's";
  }
  session.Key(XK_Escape);
  EXPECT_EQ(session.Prog().WaitExit(std::chrono::milliseconds(2000)), 0);
  EXPECT_EQ(session.Prog().Stderr(), "");
}

}  // namespace e2e

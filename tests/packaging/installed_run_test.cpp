// The program as the Debian package installs it (MINDPEEK_E2E_LAUNCH names
// the unpacked binary), on its own X server: it opens, shows the intro in its
// Cyrillic font, plays on, leaves on Escape with status 0, and its window is
// the one the package's desktop entry says it starts.
#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/screen_reading.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

const std::vector<std::string> kIntroLines = {
    "Intel встраивают в компьютеры",
    "нейроинтерфейс. Не верите?",
    "Нажмите Enter и убедитесь",
    "Нажмите Escape и живите спокойно...",
};

TEST(InstalledProgram, ShowsTheIntroAndEndsOnEscape) {
  Session session;
  Glyphs glyphs;
  const Shot intro = session.WaitForFirstPaint();
  EXPECT_EQ(session.Geometry(session.ProgramWindow()), (Rect{0, 0, kScreenWidth, kScreenHeight}));

  // The credit, then the four lines, each read back by its shape: a missing
  // font or one without Cyrillic letters shows here.
  const std::vector<std::pair<int, int>> rows = InkRows(intro, intro.area);
  ASSERT_EQ(rows.size(), 1 + kIntroLines.size()) << "the credit and four lines";
  for (std::size_t k = 0; k < kIntroLines.size(); ++k) {
    const auto [top, bottom] = rows[k + 1];
    const Rect band{0, top, kScreenWidth, bottom - top};
    const auto match = glyphs.Read(InkMask(intro, band), kIntroLines, kLinePoints, 2);
    ASSERT_TRUE(match.has_value()) << "intro line " << k + 1 << " reads as none of the lines";
    EXPECT_EQ(match->text, kIntroLines[k]) << "intro line " << k + 1;
  }

  session.Key(XK_Escape);
  EXPECT_EQ(session.Prog().WaitExit(2000ms), 0) << "Escape ends the program";
  EXPECT_EQ(session.Prog().Stderr(), "");
}

// One step further: Enter brings the table and the three teleporters, which
// carry their red, green and blue artwork.
TEST(InstalledProgram, EnterShowsTheTableAndTheTeleporters) {
  Session session;
  session.WaitForFirstPaint();
  session.Key(XK_Return);
  const Shot table = session.WaitForScreen(
      [](const Shot& shot) { return FindLattice(shot).has_value(); }, "the table's grid");

  // Each teleporter's frame glows in one channel with the other two at 2 and
  // 4, a colour nothing else on the screen has: count its brightest levels in
  // the part of the screen where it stands.
  struct Teleporter {
    const char* name;
    Rect area;
    Rgb lowest;  // its levels 14 and 15 lie between these
    Rgb highest;
  };
  const std::array<Teleporter, 3> teleporters = {
      Teleporter{"red, at the left",
                 Rect{0, 0, kScreenWidth / 3, kScreenHeight},
                 {236, 2, 4},
                 {252, 2, 4}},
      Teleporter{"green, at the bottom",
                 Rect{kScreenWidth / 3, kScreenHeight / 2, kScreenWidth / 3, kScreenHeight / 2},
                 {4, 238, 4},
                 {4, 254, 4}},
      Teleporter{"blue, at the right",
                 Rect{kScreenWidth * 2 / 3, 0, kScreenWidth / 3, kScreenHeight},
                 {4, 2, 236},
                 {4, 2, 252}},
  };
  for (const Teleporter& t : teleporters) {
    long glowing = 0;
    for (int y = t.area.y; y < t.area.Bottom(); ++y) {
      for (int x = t.area.x; x < t.area.Right(); ++x) {
        const Rgb p = table.At(x, y);
        glowing += p.r >= t.lowest.r && p.r <= t.highest.r && p.g >= t.lowest.g &&
                   p.g <= t.highest.g && p.b >= t.lowest.b && p.b <= t.highest.b;
      }
    }
    // Rings 13 and 14, levels 14 and 15 in every teleporter, hold 776 pixels.
    EXPECT_GE(glowing, 700) << "the " << t.name << " teleporter";
  }

  session.Key(XK_Escape);
  EXPECT_EQ(session.Prog().WaitExit(2000ms), 0) << "Escape ends the program";
}

// Desktops tie a window to its menu entry by the window's class: GNOME's and
// KDE's panels then show the entry's name and icon for it. The entry's file
// name is the application's id, so it names the class itself.
TEST(InstalledProgram, ItsWindowHasTheClassItsDesktopEntryNames) {
  const char* root = std::getenv("MINDPEEK_PACKAGE_ROOT");
  const char* id = std::getenv("MINDPEEK_APP_ID");
  ASSERT_TRUE(root && id) << "MINDPEEK_PACKAGE_ROOT and MINDPEEK_APP_ID name the package";
  const std::filesystem::path entry =
      std::filesystem::path(root) / "usr/share/applications" / (std::string(id) + ".desktop");
  std::ifstream in(entry);
  ASSERT_TRUE(in) << entry;
  std::string line, named;
  while (std::getline(in, line)) {
    if (line.rfind("StartupWMClass=", 0) == 0) named = line.substr(line.find('=') + 1);
  }
  ASSERT_FALSE(named.empty()) << entry << " names no StartupWMClass";

  Session session;
  session.WaitForFirstPaint();
  // WM_CLASS: the instance name, then the class, each ending in a zero byte.
  Atom type = None;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  ASSERT_EQ(XGetWindowProperty(session.X(), session.ProgramWindow(),
                               XInternAtom(session.X(), "WM_CLASS", False), 0, 256, False,
                               XA_STRING, &type, &format, &count, &left, &data),
            Success);
  ASSERT_NE(data, nullptr) << "the window has no WM_CLASS";
  const std::string both(reinterpret_cast<const char*>(data), count);
  XFree(data);
  EXPECT_EQ(both, named + '\0' + named + '\0') << "instance and class";

  session.Key(XK_Escape);
  EXPECT_EQ(session.Prog().WaitExit(2000ms), 0);
}

}  // namespace
}  // namespace e2e

// The real program when the platform fails it: no display, no usable font,
// the X server gone, another window over it, the window resized. Each case
// states what a person sees (or what the program prints and how it ends) and
// checks it on the real binary under a private Xvfb.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/assets.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/screen_reading.h"
#include "tests/faults/played.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// What the program printed and how it ended.

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// The Windows program shows its line in a message box too. Under wine with
// WINEDEBUG=+msgbox (scripts/win32-test.sh sets it, and the hook that closes
// the box once drawn), each box is a line of wine's log on the same stderr:
//   0024:trace:msgbox:MSGBOX_OnInit L"<text>"
// with wine's escapes: \n \r \t \" \\ and \xxxx (four hex digits) for the rest.
constexpr std::string_view kBoxMark = ":trace:msgbox:MSGBOX_OnInit L\"";

bool UnderWine() {
  return LaunchCommand().rfind("wine ", 0) == 0;
}

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The box's text, in UTF-8, from what follows the mark up to the closing quote.
std::string BoxText(std::string_view logged) {
  std::u16string units;
  for (std::size_t i = 0; i < logged.size() && logged[i] != '"'; ++i) {
    if (logged[i] != '\\' || i + 1 == logged.size()) {
      units += static_cast<char16_t>(static_cast<unsigned char>(logged[i]));
      continue;
    }
    const char escaped = logged[++i];
    if (escaped == 'n') {
      units += u'\n';
    } else if (escaped == 'r') {
      units += u'\r';
    } else if (escaped == 't') {
      units += u'\t';
    } else if (escaped == '"' || escaped == '\\') {
      units += static_cast<char16_t>(escaped);
    } else {
      units += static_cast<char16_t>(std::stoi(std::string(logged.substr(i, 4)), nullptr, 16));
      i += 3;
    }
  }
  std::string text;
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size()) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    }
    AppendUtf8(c, text);
  }
  return text;
}

// Whether the Windows program can show a message box: not without a display.
enum class Box { kNone, kShown };

// One line on stderr, "mindpeek: <what failed>: <why>", naming `about`; the
// Windows program shows that same line in one message box when it can.
void ExpectOneClearLine(const std::string& stderrText, const std::string& about,
                        Box box = Box::kNone) {
  std::vector<std::string> lines, boxes;
  for (const std::string& line : Lines(stderrText)) {
    const std::size_t mark = line.find(kBoxMark);
    if (mark == std::string::npos) {
      lines.push_back(line);
    } else {
      boxes.push_back(BoxText(std::string_view(line).substr(mark + kBoxMark.size())));
    }
  }
  ASSERT_EQ(lines.size(), 1u) << "stderr:\n" << stderrText;
  // Windows' C library ends a line with CR LF.
  std::string line = lines[0];
  if (UnderWine() && !line.empty() && line.back() == '\r') line.pop_back();
  EXPECT_EQ(line.rfind("mindpeek: ", 0), 0u) << line;
  EXPECT_NE(line.find(about), std::string::npos) << line;
  EXPECT_EQ(stderrText.back(), '\n');

  const std::size_t expected = box == Box::kShown && UnderWine() ? 1 : 0;
  ASSERT_EQ(boxes.size(), expected) << "message boxes; stderr:\n" << stderrText;
  if (expected == 1) {
    EXPECT_EQ(boxes[0], line) << "the box says what stderr says";
  }
}

// A display number that no X server holds on this machine now.
std::string UnusedDisplay() {
  for (int n = 6100; n < 7000; ++n) {
    const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
    if (!fs::exists(lock) && !fs::exists(socket)) return ":" + std::to_string(n);
  }
  throw std::runtime_error("no free display number");
}

// ---------------------------------------------------------------------------
// No display: one line, status 1, at once.

struct NoDisplayCase {
  const char* name;
  // Set for the program (after DISPLAY, WAYLAND_DISPLAY and SDL_VIDEODRIVER
  // are removed).
  std::string environment;
};

void PrintTo(const NoDisplayCase& c, std::ostream* out) {
  *out << c.name;
}

class NoDisplay : public testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplay, EndsWithOneLineAndStatusOne) {
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " +
                              GetParam().environment + " " + LaunchCommand();
  // The display handed to Program is removed again by env.
  Program program(command, UnusedDisplay());
  const std::optional<int> status = program.WaitExit(1000ms);
  ASSERT_TRUE(status) << "still running after a second; stderr: " << program.Stderr();
  EXPECT_EQ(*status, 1);
  ExpectOneClearLine(program.Stderr(), "display");
}

TempDir& RuntimeDir() {
  static TempDir dir("mindpeek-faults");
  return dir;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, NoDisplay,
    testing::Values(NoDisplayCase{"NothingSet", ""},
                    NoDisplayCase{"DisplayNamesNoServer", "DISPLAY=" + UnusedDisplay()},
                    NoDisplayCase{"X11AskedForWithoutDisplay", "SDL_VIDEODRIVER=x11"},
                    NoDisplayCase{"NeitherXNorWaylandAnswers",
                                  "DISPLAY=" + UnusedDisplay() +
                                      " WAYLAND_DISPLAY=mindpeek-no-such-socket" +
                                      " XDG_RUNTIME_DIR=" + RuntimeDir().Path().string()}),
    [](const testing::TestParamInfo<NoDisplayCase>& c) { return std::string(c.param.name); });

// ---------------------------------------------------------------------------
// Fonts: fontconfig pointed at a configuration of the test's own.

struct FontCase {
  const char* name;
  // Faces the configuration lists, from fonts-dejavu-core; none at all for an
  // empty configuration, and no configuration file at all when `missing`.
  std::vector<const char*> faces;
  bool missing = false;
  bool plays = false;  // the fallback works; otherwise one line and status 1
};

void PrintTo(const FontCase& c, std::ostream* out) {
  *out << c.name;
}

class Fonts : public testing::TestWithParam<FontCase> {};

TEST_P(Fonts, FallBackOrEndWithOneLine) {
  const FontCase& c = GetParam();
  TempDir dir("mindpeek-faults");
  const fs::path faces = dir.Path() / "faces";
  fs::create_directory(faces);
  for (const char* face : c.faces) {
    fs::create_symlink(fs::path("/usr/share/fonts/truetype/dejavu") / face, faces / face);
  }
  const fs::path config = dir.Path() / "fonts.conf";
  if (!c.missing) {
    std::ofstream out(config);
    out << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
        << "<fontconfig>\n";
    if (!c.faces.empty()) {
      out << "  <dir>" << faces.string() << "</dir>\n"
          << "  <cachedir>" << (dir.Path() / "cache").string() << "</cachedir>\n";
    }
    out << "</fontconfig>\n";
  }

  Session session("env FONTCONFIG_FILE=" + config.string() + " " + LaunchCommand());
  if (!c.plays) {
    const std::optional<int> status = session.Prog().WaitExit(1000ms);
    ASSERT_TRUE(status) << "still running after a second";
    EXPECT_EQ(*status, 1);
    ExpectOneClearLine(session.Prog().Stderr(), "font", Box::kShown);
    return;
  }
  // The fallback face draws the intro; the trick goes on and ends as usual.
  const Shot intro = session.WaitForFirstPaint();
  EXPECT_GT(InkMask(intro, Rect{0, kScreenHeight / 3, kScreenWidth, kScreenHeight / 3}).Count(),
            1000)
      << "no text in the middle of the intro";
  session.Key(XK_Return);
  EXPECT_TRUE(ShowsAllPictures(session.Settle(intro), kScreenWidth, kScreenHeight));
  session.Key(XK_Escape);
  EXPECT_EQ(session.Prog().WaitExit(1000ms), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, Fonts,
    testing::Values(FontCase{"NoFaceAtAll", {}},
                    FontCase{"OnlyAProportionalFace", {"DejaVuSans.ttf"}},
                    FontCase{"OnlyAMonospacedFace", {"DejaVuSansMono.ttf"}, false, true},
                    FontCase{"ConfigurationFileMissing", {}, true, true}),
    [](const testing::TestParamInfo<FontCase>& c) { return std::string(c.param.name); });

// ---------------------------------------------------------------------------
// The X server gone while the program shows a screen.

// The server at the other end of our own connection to it: the Xvfb that the
// session started.
pid_t ServerPid(Display* display) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(ConnectionNumber(display), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) {
    throw std::runtime_error("cannot tell the X server's process");
  }
  return peer.pid;
}

// Our own connection dies with the server too; the test carries on and lets
// the session close it quietly.
int QuietIoError(Display*) {
  return 0;
}
void KeepGoing(Display*, void*) {}

struct LostCase {
  const char* name;
  int signal;
  Screen screen;
};

void PrintTo(const LostCase& c, std::ostream* out) {
  *out << c.name;
}

class DisplayLost : public testing::TestWithParam<LostCase> {};

TEST_P(DisplayLost, EndsWithinTwoSecondsWithOneLine) {
  const LostCase& c = GetParam();
  Session session;
  PlayTo(session, c.screen);

  const pid_t server = ServerPid(session.X());
  ASSERT_GT(server, 1);
  XSetIOErrorHandler(QuietIoError);
  XSetIOErrorExitHandler(session.X(), KeepGoing, nullptr);
  ASSERT_EQ(kill(server, c.signal), 0);

  const std::optional<int> status = session.Prog().WaitExit(2000ms);
  ASSERT_TRUE(status) << "the program hangs with its X server gone";
  EXPECT_EQ(*status, 1) << "128 + n would be a signal (a crash or a core dump)";
  ExpectOneClearLine(session.Prog().Stderr(), "display lost");
}

INSTANTIATE_TEST_SUITE_P(Faults, DisplayLost,
                         testing::Values(LostCase{"KilledOnTheTable", SIGKILL, Screen::kTable},
                                         LostCase{"ShutDownOnTheTable", SIGTERM, Screen::kTable},
                                         LostCase{"KilledOnTheIntro", SIGKILL, Screen::kIntro},
                                         LostCase{"KilledOnTheReveal", SIGKILL, Screen::kReveal}),
                         [](const testing::TestParamInfo<LostCase>& c) {
                           return std::string(c.param.name);
                         });

// ---------------------------------------------------------------------------
// Another window over ours, then gone: the screen comes back exactly.

struct CoverCase {
  const char* name;
  Screen screen;
  Rect area;
};

void PrintTo(const CoverCase& c, std::ostream* out) {
  *out << c.name;
}

class Covered : public testing::TestWithParam<CoverCase> {};

TEST_P(Covered, RepaintsExactlyAsItWas) {
  const CoverCase& c = GetParam();
  Session session;
  const Shot before = PlayTo(session, c.screen);

  session.CoverAndUncover(c.area);
  // The uncovered part keeps the other window's colour until the program
  // repaints it.
  const Shot after = session.WaitForScreen(
      [&](const Shot& s) {
        for (int y = c.area.y; y < c.area.Bottom(); ++y) {
          for (int x = c.area.x; x < c.area.Right(); ++x) {
            if (s.At(x, y) == Session::kProbeColour) return false;
          }
        }
        return true;
      },
      "the uncovered part to be repainted");
  EXPECT_EQ(Describe(Compare(before, after)), "identical");
  EXPECT_TRUE(session.Prog().Running());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, Covered,
    testing::Values(
        CoverCase{"WholeIntro", Screen::kIntro, Rect{0, 0, kScreenWidth, kScreenHeight}},
        CoverCase{"WholeTable", Screen::kTable, Rect{0, 0, kScreenWidth, kScreenHeight}},
        CoverCase{"WholeReveal", Screen::kReveal, Rect{0, 0, kScreenWidth, kScreenHeight}},
        // Across the left picture and into the table.
        CoverCase{"PartOfTheTable", Screen::kTable, Rect{60, 300, 500, 220}}),
    [](const testing::TestParamInfo<CoverCase>& c) { return std::string(c.param.name); });

// ---------------------------------------------------------------------------
// The window resized while running. (Xvfb's RandR offers one fixed mode and
// refuses a new screen size, so the window itself is resized, as a window
// manager does for a maximised window when the screen changes.)

class Resized : public testing::Test {
 protected:
  void Resize(int w, int h) {
    XResizeWindow(session_.X(), session_.ProgramWindow(), static_cast<unsigned>(w),
                  static_cast<unsigned>(h));
    XSync(session_.X(), False);
  }
  // The screen once the program has handled everything sent so far, in a
  // window of w x h: the probe that tells so must land on the window, not on
  // the root around it.
  Shot SettleIn(const Shot& current, int w, int h) {
    return session_.Settle(
        Crop(current, Rect{0, 0, std::min(w, current.area.w), std::min(h, current.area.h)}));
  }
  // The screen once the window is w x h and the program has handled that.
  Shot AtSize(int w, int h, const Shot& current) {
    EXPECT_EQ(session_.Geometry(session_.ProgramWindow()), (Rect{0, 0, w, h}));
    return SettleIn(current, w, h);
  }
  // What lies inside the window's w x h is the old screen, cut or with black
  // added.
  void ExpectKept(const Shot& before, const Shot& after, int w, int h) {
    const int keptW = std::min(w, before.area.w), keptH = std::min(h, before.area.h);
    const Rect kept{0, 0, keptW, keptH};
    EXPECT_EQ(Describe(Compare(Crop(before, kept), Crop(after, kept))), "identical")
        << "the screen was not kept as drawn";
    if (w > keptW) {
      EXPECT_EQ(NonBlackBounds(after, Rect{keptW, 0, w - keptW, h}).w, 0) << "new area not black";
    }
    if (h > keptH) {
      EXPECT_EQ(NonBlackBounds(after, Rect{0, keptH, w, h - keptH}).w, 0) << "new area not black";
    }
  }
  // The grid grey frame is centred in a window of w x h.
  void ExpectTableCentredIn(const Shot& table, int w, int h) {
    const std::optional<Lattice> lattice = FindLattice(Crop(table, Rect{0, 0, w, h}));
    ASSERT_TRUE(lattice) << "no lattice";
    const Rect frame = lattice->Frame();
    EXPECT_LE(std::abs(frame.x + frame.w / 2.0 - w / 2.0), 1.0);
    EXPECT_LE(std::abs(frame.y + frame.h / 2.0 - h / 2.0), 1.0);
    EXPECT_TRUE(ShowsAllPictures(table, w, h))
        << "the pictures are not placed for " << w << " x " << h;
  }

  Session session_;
};

TEST_F(Resized, TheScreenStaysAndTheNextIsLaidOutForTheNewSize) {
  constexpr int kSmallW = 1024, kSmallH = 640;
  const Shot intro = PlayTo(session_, Screen::kIntro);

  // Smaller on the intro: the intro stays as drawn, cut at the new edges.
  Resize(kSmallW, kSmallH);
  const Shot smallIntro = AtSize(kSmallW, kSmallH, intro);
  ExpectKept(intro, smallIntro, kSmallW, kSmallH);

  // The table that follows fits the smaller window, and its pictures count.
  session_.Key(XK_Return);
  const Shot table = SettleIn(smallIntro, kSmallW, kSmallH);
  ExpectTableCentredIn(table, kSmallW, kSmallH);
  for (int i = 0; i < 3; ++i) ClickPicture(session_, i, kSmallW, kSmallH);
  const Shot reveal = SettleIn(table, kSmallW, kSmallH);
  EXPECT_TRUE(OnlyGreys(reveal, Rect{0, 0, kSmallW, kSmallH})) << "no reveal";

  // Larger again on the reveal: the reveal stays, the new area is black, and
  // the next table fills the whole screen.
  Resize(kScreenWidth, kScreenHeight);
  const Shot bigReveal = AtSize(kScreenWidth, kScreenHeight, reveal);
  ExpectKept(Crop(reveal, Rect{0, 0, kSmallW, kSmallH}), bigReveal, kScreenWidth, kScreenHeight);
  session_.Key(XK_Return);
  ExpectTableCentredIn(session_.Settle(bigReveal), kScreenWidth, kScreenHeight);

  session_.Key(XK_Escape);
  EXPECT_EQ(session_.Prog().WaitExit(1000ms), 0);
  EXPECT_EQ(session_.Prog().Stderr(), "");
}

// Resized under the table: it stays as drawn; pictures cut off by the new
// edge stay where they were, the program goes on and Escape still ends it.
TEST_F(Resized, TheTableStaysAsDrawn) {
  const Shot table = PlayTo(session_, Screen::kTable);
  Resize(900, 600);
  ExpectKept(table, AtSize(900, 600, table), 900, 600);
  EXPECT_TRUE(ShowsPicture(session_.Grab(), 0, PicturePlace(0, kScreenWidth, kScreenHeight)));
  session_.Key(XK_Escape);
  EXPECT_EQ(session_.Prog().WaitExit(1000ms), 0);
}

}  // namespace
}  // namespace e2e

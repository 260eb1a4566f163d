// The real program when the platform fails it: no display, a display that
// refuses it, no usable font or a damaged one, the X server gone, another
// window over it, the window resized, a storm of input, too few descriptors,
// screens of other depths. Each case states what a person sees (or what the
// program prints and how it ends) and checks it on the real binary under a
// private Xvfb.
#include <X11/keysym.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "assets/assets.h"
#include "tests/support/damaged_font.h"
#include "tests/support/played.h"
#include "tests/support/printing.h"
#include "tests/support/proc.h"
#include "tests/support/screen_reading.h"
#include "tests/support/session.h"
#include "tests/support/storms.h"

namespace e2e {
namespace {

// Rows of the tables print by their names.
using testing_support::PrintTo;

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

// The rows that judge the desktop build's own SDL back end (its fonts, its
// event loop, its X connection) say so when another program is under test.
bool AnotherProgramUnderTest() {
  const char* launch = std::getenv("MINDPEEK_E2E_LAUNCH");
  return launch && *launch;
}

void WriteWhole(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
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
    testing_support::CaseName());

// ---------------------------------------------------------------------------
// Fonts: fontconfig pointed at a configuration of the test's own.

// A copy of DejaVu Sans Mono made by the test, broken as fonts on real disks
// are; its character map still lists every letter.
enum class Made {
  kNone,
  kOutlinesOverwritten,   // the glyph outlines are garbage: FreeType refuses them
  kOutlinesEmptied,       // every outline has no contours: letters without ink
  kTruncatedAfterCaching  // cut to nothing after fontconfig's cache listed it
};

struct FontCase {
  const char* name;
  // Faces the configuration lists, from fonts-dejavu-core; none at all for an
  // empty configuration, and no configuration file at all when `missing`.
  std::vector<const char*> faces;
  bool missing = false;
  bool plays = false;  // the fallback works; otherwise one line and status 1
  // A made face, in a folder listed before the faces above.
  Made made = Made::kNone;
  // When the program ends: the whole line, with {made} for the made face's
  // path. Empty: one line that names the font.
  std::string line = {};
  // More of fontconfig's configuration (rules), as XML.
  std::string rules = {};
  // Where it plays: its intro is exactly the one the usual face draws.
  bool drawnAsUsual = false;
};

// fontconfig told to answer the window's face with DejaVu Sans, proportional,
// and to name that face "Lucida Console": a face of the right name that is
// no monospaced face is passed over like any other.
const char* const kProportionalNamedAsTheWindowsFace = R"(
  <alias><family>Lucida Console</family><prefer><family>DejaVu Sans</family></prefer></alias>
  <match target="font">
    <test name="family"><string>DejaVu Sans</string></test>
    <edit name="family" mode="assign" binding="same"><string>Lucida Console</string></edit>
  </match>
)";

const fs::path kDejaVu = "/usr/share/fonts/truetype/dejavu";

// fontconfig's first choice for the program's fallback pattern under
// `config`, with `dir`'s cache written (the program itself never writes one).
std::string FirstChoice(const fs::path& config, const fs::path& cachedDir) {
  FcConfig* fc = FcConfigCreate();
  EXPECT_TRUE(FcConfigParseAndLoad(fc, reinterpret_cast<const FcChar8*>(config.c_str()), FcTrue));
  if (!cachedDir.empty()) {
    FcCache* cache =
        FcDirCacheRead(reinterpret_cast<const FcChar8*>(cachedDir.c_str()), FcTrue, fc);
    EXPECT_NE(cache, nullptr) << "no cache written for " << cachedDir;
    if (cache) FcDirCacheUnload(cache);
  }
  FcConfigBuildFonts(fc);
  FcPattern* pattern =
      FcNameParse(reinterpret_cast<const FcChar8*>("monospace:lang=ru:spacing=mono"));
  FcConfigSubstitute(fc, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcFontSet* sorted = FcFontSort(fc, pattern, FcFalse, nullptr, &result);
  std::string first;
  FcChar8* file = nullptr;
  if (sorted && sorted->nfont > 0 &&
      FcPatternGetString(sorted->fonts[0], FC_FILE, 0, &file) == FcResultMatch) {
    first = reinterpret_cast<const char*>(file);
  }
  if (sorted) FcFontSetDestroy(sorted);
  FcPatternDestroy(pattern);
  FcConfigDestroy(fc);
  return first;
}

class Fonts : public testing::TestWithParam<FontCase> {};

TEST_P(Fonts, FallBackOrEndWithOneLine) {
  const FontCase& c = GetParam();
  if (c.made != Made::kNone && AnotherProgramUnderTest()) {
    GTEST_SKIP() << "a face the desktop build's font lookup is given";
  }
  TempDir dir("mindpeek-faults");
  const fs::path faces = dir.Path() / "faces";
  fs::create_directory(faces);
  for (const char* face : c.faces) fs::create_symlink(kDejaVu / face, faces / face);
  const fs::path made = dir.Path() / "first";
  const fs::path madeFace = made / "DejaVuSansMono.ttf";
  if (c.made != Made::kNone) {
    fs::create_directory(made);
    WriteWhole(madeFace, c.made == Made::kOutlinesEmptied
                             ? testing_support::DejaVuWithOutlines('\0')
                             : testing_support::DejaVuWithOutlines('\xFF'));
  }
  const fs::path config = dir.Path() / "fonts.conf";
  if (!c.missing) {
    std::ofstream out(config);
    out << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
        << "<fontconfig>\n";
    if (c.made != Made::kNone) out << "  <dir>" << made.string() << "</dir>\n";
    if (!c.faces.empty()) out << "  <dir>" << faces.string() << "</dir>\n";
    if (c.made != Made::kNone || !c.faces.empty()) {
      out << "  <cachedir>" << (dir.Path() / "cache").string() << "</cachedir>\n";
    }
    out << c.rules << "</fontconfig>\n";
  }
  if (c.made != Made::kNone) {
    // The made face is the one fontconfig prefers, or the row shows nothing.
    const bool cached = c.made == Made::kTruncatedAfterCaching;
    ASSERT_EQ(FirstChoice(config, cached ? made : fs::path()), madeFace.string());
    if (cached) fs::resize_file(madeFace, 0);
  }

  Session session("env FONTCONFIG_FILE=" + config.string() + " " + LaunchCommand());
  if (!c.plays) {
    const std::optional<int> status = session.Prog().WaitExit(1000ms);
    ASSERT_TRUE(status) << "still running after a second";
    EXPECT_EQ(*status, 1);
    if (c.line.empty()) {
      ExpectOneClearLine(session.Prog().Stderr(), "font", Box::kShown);
    } else {
      std::string line = c.line;
      line.replace(line.find("{made}"), 6, madeFace.string());
      EXPECT_EQ(session.Prog().Stderr(), line + "\n");
    }
    return;
  }
  // The fallback face draws the intro; the trick goes on and ends as usual.
  const Shot intro = session.WaitForFirstPaint();
  EXPECT_GT(InkMask(intro, Rect{0, kScreenHeight / 3, kScreenWidth, kScreenHeight / 3}).Count(),
            1000)
      << "no text in the middle of the intro";
  if (c.drawnAsUsual) {
    Session usual;
    EXPECT_EQ(Describe(Compare(PlayTo(usual, Screen::kIntro), intro)), "identical")
        << "the intro is not drawn in the usual monospaced face";
  }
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
                    FontCase{"ConfigurationFileMissing", {}, true, true},
                    FontCase{"DamagedOutlinesBeforeTheRealFace",
                             {"DejaVuSansMono.ttf"},
                             false,
                             true,
                             Made::kOutlinesOverwritten},
                    FontCase{"OnlyDamagedOutlines",
                             {},
                             false,
                             false,
                             Made::kOutlinesOverwritten,
                             "mindpeek: no usable font: {made}: \"A\" does not load at 8.25 pt"},
                    FontCase{"EmptyOutlinesBeforeTheRealFace",
                             {"DejaVuSansMono.ttf"},
                             false,
                             true,
                             Made::kOutlinesEmptied},
                    FontCase{"OnlyEmptyOutlines",
                             {"DejaVuSans.ttf"},
                             false,
                             false,
                             Made::kOutlinesEmptied,
                             "mindpeek: no usable font: {made}: \"A\" draws nothing at 8.25 pt"},
                    FontCase{"ZeroLengthFileBeforeTheRealFace",
                             {"DejaVuSansMono.ttf"},
                             false,
                             true,
                             Made::kTruncatedAfterCaching},
                    FontCase{"OnlyAZeroLengthFile",
                             {},
                             false,
                             false,
                             Made::kTruncatedAfterCaching,
                             "mindpeek: no usable font: {made}: the file is empty"},
                    FontCase{"AProportionalFaceNamedAsTheWindowsFace",
                             {"DejaVuSans.ttf", "DejaVuSansMono.ttf"},
                             false,
                             true,
                             Made::kNone,
                             "",
                             kProportionalNamedAsTheWindowsFace,
                             true}),
    testing_support::CaseName());

// ---------------------------------------------------------------------------
// An X server that refuses the program: one line with the server's reason.

// An authority file of one entry that fits every display: family FamilyWild
// (0xFFFF), no address, no display number, then the protocol's name and the
// cookie; every field is a 16-bit big-endian length and its bytes.
void WriteAuthority(const fs::path& path, const std::string& cookie) {
  std::string entry;
  const auto field = [&](const std::string& bytes) {
    entry += static_cast<char>(bytes.size() >> 8);
    entry += static_cast<char>(bytes.size() & 0xFF);
    entry += bytes;
  };
  entry += "\xFF\xFF";  // FamilyWild
  field("");            // address
  field("");            // display number
  field("MIT-MAGIC-COOKIE-1");
  field(cookie);
  WriteWhole(path, entry);
}

std::string RandomCookie() {
  std::random_device random;
  std::string cookie(16, '\0');
  for (char& c : cookie) c = static_cast<char>(random());
  return cookie;
}

struct RefusedCase {
  const char* name;
  bool wrongCookie;  // the program offers a cookie the server does not know; else none
  // Everyone let in (`xhost +`), then access control back on (`xhost -`).
  bool accessControlAgain;
  const char* reason;  // the server's own words
};

class Refused : public testing::TestWithParam<RefusedCase> {};

TEST_P(Refused, EndsWithTheServersReasonInOneLine) {
  const RefusedCase& c = GetParam();
  if (AnotherProgramUnderTest()) GTEST_SKIP() << "the desktop build's own X connection";
  TempDir dir("mindpeek-faults");
  const std::string cookie = RandomCookie();
  const fs::path serverAuthority = dir.Path() / "server";
  WriteAuthority(serverAuthority, cookie);
  XServer server(ServerOptions{24, serverAuthority.string(), cookie});
  if (c.accessControlAgain) {
    XDisableAccessControl(server.Connection());
    XEnableAccessControl(server.Connection());
    XSync(server.Connection(), False);
  }
  const fs::path offered = dir.Path() / "offered";
  if (c.wrongCookie) {
    std::string wrong = cookie;
    for (char& b : wrong) b = static_cast<char>(~b);
    WriteAuthority(offered, wrong);
  }

  Program program("env XAUTHORITY=" + offered.string() + " " + LaunchCommand(), server.Name());
  const std::optional<int> status = program.WaitExit(1000ms);
  ASSERT_TRUE(status) << "still running after a second; stderr: " << program.Stderr();
  EXPECT_EQ(*status, 1);
  EXPECT_EQ(program.Stderr(), "mindpeek: cannot open the display " + server.Name() +
                                  ": the X server refused the connection (" + c.reason + ")\n");
}

constexpr const char* kNoProtocol =
    "Authorization required, but no authorization protocol specified";

INSTANTIATE_TEST_SUITE_P(
    Faults, Refused,
    testing::Values(RefusedCase{"NoCookie", false, false, kNoProtocol},
                    RefusedCase{"WrongCookie", true, false, "Invalid MIT-MAGIC-COOKIE-1 key"},
                    RefusedCase{"AccessControlBackOn", false, true, kNoProtocol}),
    testing_support::CaseName());

// ---------------------------------------------------------------------------
// A storm of input: a stuck button or a bouncing key. Nothing the program
// reads is lost behind it, memory stays near what the intro took, and Escape
// behind it still ends the program at once.

constexpr int kStorm = 40000;

// (The memory is read from /proc/PID/status: the peak that wait4 would give
// is no use here, it counts the memory of the test itself, whose address
// space the program's process had until its first exec.)

struct StormCase {
  const char* name;
  Screen from;                // the screen the storm comes on
  KeySym key;                 // pressed kStorm times; 0 for clicks
  std::vector<int> pictures;  // clicked in turn, kStorm clicks in all
  // The program is stopped while the storm comes, so that all of it waits in
  // the queue at once, as behind a handler that takes its time.
  bool queued = false;
  // Enter leads the storm: the table is drawn while the clicks wait, and they
  // count on it.
  bool enterFirst = false;
};

// The row's storm, and Escape behind it where `escape`; the X server has
// taken all of it, and the program runs again, when this returns.
void Blow(Session& session, const StormCase& c, bool escape) {
  const pid_t pid = session.Prog().Pid();
  if (c.queued && kill(pid, SIGSTOP) != 0) throw std::runtime_error("cannot stop the program");
  if (c.enterFirst) SendKeys(session.X(), XK_Return, 1);
  if (c.key) {
    SendKeys(session.X(), c.key, kStorm);
  } else {
    std::vector<Rect> places;
    for (const int i : c.pictures) places.push_back(TeleporterPlace(i));
    SendClicks(session.X(), places, kStorm / static_cast<int>(places.size()));
  }
  if (escape) SendKeys(session.X(), XK_Escape, 1);
  if (c.queued && kill(pid, SIGCONT) != 0) throw std::runtime_error("cannot resume the program");
}

class Storm : public testing::TestWithParam<StormCase> {};

TEST_P(Storm, NothingReadIsLostAndEscapeEndsItAtOnce) {
  const StormCase& c = GetParam();
  if (AnotherProgramUnderTest()) GTEST_SKIP() << "the desktop build's own event loop";
  Session session;
  const pid_t pid = session.Prog().Pid();
  Shot shot = PlayTo(session, Screen::kIntro);
  const long introKb = StatusKb(pid, "VmRSS");
  ASSERT_GT(introKb, 0);
  if (c.from == Screen::kTable) shot = EnterTable(session, shot);

  // The storm, then the screen once the program has read it all: the expose
  // that tells so waits behind the whole storm, as an Escape would, and is
  // lost with it where the queue overflows.
  Blow(session, c, false);
  const Shot after = session.Settle(shot);
  if (c.enterFirst) {
    // Every click came after the Enter: the first on each picture counted.
    EXPECT_TRUE(OnlyGreys(after, after.area)) << "no reveal";
  } else if (c.key) {
    EXPECT_TRUE(ShowsAllPictures(after, kScreenWidth, kScreenHeight)) << "no table";
  } else {
    // One picture clicked, however often, changes nothing to see.
    EXPECT_EQ(Describe(Compare(shot, after)), "identical");
  }
  // A storm that comes while the program runs is read as it comes. One that
  // waited whole while the program was stopped is read whole from the X
  // server into Xlib's queue before SDL hands on the first event of it, so
  // there the memory follows the storm's length, not the program.
  if (!c.queued) {
    EXPECT_LE(StatusKb(pid, "VmHWM"), introKb * 3 / 2) << "on the intro " << introKb << " kB";
  }

  // The same storm, with Escape behind it.
  Blow(session, c, true);
  const auto sent = std::chrono::steady_clock::now();
  const std::optional<int> status = session.Prog().WaitExit(5000ms);
  ASSERT_TRUE(status) << "still running 5 s after Escape; stderr: " << session.Prog().Stderr();
  EXPECT_LE(std::chrono::steady_clock::now() - sent, 5000ms);
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(session.Prog().Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, Storm,
    testing::Values(StormCase{"ClicksOnATeleporter", Screen::kTable, 0, {0}},
                    StormCase{"KeyPresses", Screen::kTable, XK_Return, {}},
                    StormCase{"QueuedClicksOnATeleporter", Screen::kTable, 0, {0}, true},
                    StormCase{"QueuedKeyPresses", Screen::kTable, XK_Return, {}, true},
                    StormCase{
                        "ClicksWhileTheTableIsDrawn", Screen::kIntro, 0, {0, 1, 2}, true, true}),
    testing_support::CaseName());

// A key held down repeats, and each repeat is a press of its own: Enter held
// from the intro starts a new table once the reveal is shown.
TEST(KeyRepeat, AHeldEnterStartsTheNextTableFromTheReveal) {
  if (AnotherProgramUnderTest()) GTEST_SKIP() << "the desktop build's own event loop";
  Session session;
  const Shot intro = PlayTo(session, Screen::kIntro);
  HoldKey(session.X(), XK_Return, true);
  const Shot table = session.Settle(intro);
  ASSERT_TRUE(ShowsAllPictures(table, kScreenWidth, kScreenHeight));
  // (ClickToReveal would wait for a reveal that the next repeat may take away.)
  for (int i = 0; i < 3; ++i) ClickPicture(session, i);
  // The repeats that came on the table changed nothing; the first on the
  // reveal draws a new table, with no key pressed anew.
  session.WaitForScreen(
      [&](const Shot& s) {
        return ShowsAllPictures(s, kScreenWidth, kScreenHeight) && Compare(s, table).pixels > 0;
      },
      "a new table from the held Enter");
  HoldKey(session.X(), XK_Return, false);
  session.Key(XK_Escape);
  EXPECT_EQ(session.Prog().WaitExit(1000ms), 0);
  EXPECT_EQ(session.Prog().Stderr(), "");
}

// ---------------------------------------------------------------------------
// Other surroundings: a screen of another depth, few file descriptors. The
// program plays two whole rounds there as on the usual screen, or ends with
// one line.

struct SurroundingsCase {
  const char* name;
  int depth;           // of the screen, in bits
  std::string prefix;  // put before the program's command
  std::string line;    // where the program cannot play: its one line
};

// `usual`, from a screen of 24 bits, as the screen that `other` came from
// shows it.
Shot AsOn(Shot usual, const Shot& other) {
  for (Rgb& p : usual.pixels) p = other.Shown(p);
  usual.bits = other.bits;
  return usual;
}

class Surroundings : public testing::TestWithParam<SurroundingsCase> {};

TEST_P(Surroundings, PlaysAsOnTheUsualScreenOrEndsWithOneLine) {
  const SurroundingsCase& c = GetParam();
  if (AnotherProgramUnderTest()) GTEST_SKIP() << "the desktop build's own window and files";
  Session session(c.prefix + LaunchCommand(), ServerOptions{c.depth});
  if (!c.line.empty()) {
    const std::optional<int> status = session.Prog().WaitExit(1000ms);
    ASSERT_TRUE(status) << "still running after a second";
    EXPECT_EQ(*status, 1);
    EXPECT_EQ(session.Prog().Stderr(), c.line + "\n");
    return;
  }
  const pid_t pid = session.Prog().Pid();
  Shot shot = PlayTo(session, Screen::kIntro);
  {
    Session usual;
    EXPECT_EQ(Describe(Compare(AsOn(PlayTo(usual, Screen::kIntro), shot), shot)), "identical")
        << "the intro differs from the one on a 24-bit screen with no limits";
  }
  const int descriptors = OpenDescriptors(pid);
  for (int round = 0; round < 2; ++round) {
    shot = ClickToReveal(session, EnterTable(session, shot));
    EXPECT_EQ(OpenDescriptors(pid), descriptors) << "after round " << round + 1;
  }
  session.Key(XK_Escape);
  EXPECT_EQ(session.Prog().WaitExit(1000ms), 0);
  EXPECT_EQ(session.Prog().Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, Surroundings,
    testing::Values(SurroundingsCase{"TenBitScreen", 30, "", ""},
                    SurroundingsCase{"SixteenBitScreen", 16, "", ""},
                    SurroundingsCase{"FifteenBitScreen", 15, "", ""},
                    SurroundingsCase{
                        "EightBitScreen", 8, "",
                        "mindpeek: cannot draw in the window: the X server offers no true-colour "
                        "visual of 15, 16, 24 or 32 bits (the screen's own has 8)"},
                    // Standard input, output and error, the display's connection, and
                    // room to spare: the font must not take one per size.
                    SurroundingsCase{"EightDescriptors", 24, "prlimit --nofile=8 -- ", ""}),
    testing_support::CaseName());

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
                         testing_support::CaseName());

// ---------------------------------------------------------------------------
// Asked to end by a signal: status 0 within a second on every screen, also
// while the X server answers nothing.

struct TerminationCase {
  const char* name;
  int signal;
  Screen screen;
  bool serverStopped = false;
};

class Terminated : public testing::TestWithParam<TerminationCase> {};

TEST_P(Terminated, EndsWithinASecond) {
  const TerminationCase& c = GetParam();
  if (AnotherProgramUnderTest()) GTEST_SKIP() << "the desktop build's own signal handling";
  Session session;
  PlayTo(session, c.screen);
  const pid_t server = ServerPid(session.X());
  ASSERT_GT(server, 1);
  if (c.serverStopped) {
    ASSERT_EQ(kill(server, SIGSTOP), 0);
  }
  ASSERT_EQ(kill(session.Prog().Pid(), c.signal), 0);
  const std::optional<int> status = session.Prog().WaitExit(1000ms);
  if (c.serverStopped) kill(server, SIGCONT);
  ASSERT_TRUE(status) << "still running a second after the signal";
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(session.Prog().Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, Terminated,
    testing::Values(TerminationCase{"SigtermOnTheIntro", SIGTERM, Screen::kIntro},
                    TerminationCase{"SigintOnTheTable", SIGINT, Screen::kTable},
                    TerminationCase{"SigtermOnTheReveal", SIGTERM, Screen::kReveal},
                    TerminationCase{"SigtermWithTheServerStopped", SIGTERM, Screen::kTable, true},
                    TerminationCase{"SigintWithTheServerStopped", SIGINT, Screen::kIntro, true}),
    testing_support::CaseName());

// A storm of exposes: another window mapped and unmapped over the trick a
// thousand times, which SDL folds as they come, and Escape behind it.
TEST(ExposeStorm, EscapeBehindAThousandExposesEndsTheProgram) {
  Session session;
  PlayTo(session, Screen::kTable);
  Display* x = session.X();
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  const Window cover = XCreateWindow(x, DefaultRootWindow(x), 100, 100, 400, 300, 0, CopyFromParent,
                                     InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
  for (int i = 0; i < 1000; ++i) {
    XMapRaised(x, cover);
    XUnmapWindow(x, cover);
  }
  XDestroyWindow(x, cover);
  SendKeys(x, XK_Escape, 1);
  const std::optional<int> status = session.Prog().WaitExit(5000ms);
  ASSERT_TRUE(status) << "still running 5 s after Escape";
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(session.Prog().Stderr(), "");
}

// ---------------------------------------------------------------------------
// Another window over ours, then gone: the screen comes back exactly.

struct CoverCase {
  const char* name;
  Screen screen;
  Rect area;
};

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
    testing_support::CaseName());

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
  EXPECT_TRUE(ShowsPicture(session_.Grab(), 0, TeleporterPlace(0)));
  session_.Key(XK_Escape);
  EXPECT_EQ(session_.Prog().WaitExit(1000ms), 0);
}

}  // namespace
}  // namespace e2e

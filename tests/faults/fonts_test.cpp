// Fonts: fontconfig pointed at a configuration of the test's own; the program falls back to a
// usable face or ends with one line.
#include <X11/keysym.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/faults/faults.h"
#include "tests/support/damaged_font.h"
#include "tests/support/played.h"
#include "tests/support/printing.h"
#include "tests/support/screen_reading.h"
#include "tests/support/session.h"

namespace e2e {
namespace {

// Rows of the tables print by their names.
using testing_support::PrintTo;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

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
  std::vector<const char*> faces = {};
  bool missing = false;
  bool plays = false;  // the fallback works; otherwise one line and status 1
  // A made face, in a folder listed before the faces above.
  Made made = Made::kNone;
  // When the program ends: the whole line, with {made} for the made face's
  // path and {config} for the configuration's. Empty: one line that names the
  // font.
  std::string line = {};
  // More of fontconfig's configuration (rules), as XML.
  std::string rules = {};
  // Where it plays: its intro is exactly the one the usual face draws.
  bool drawnAsUsual = false;
  // Where set, the configuration file holds these bytes and nothing else (a
  // configuration that fontconfig cannot read: it goes on with its defaults).
  std::optional<std::string> contents = std::nullopt;
  // The faces' folder also holds two links to itself.
  bool linkedToItself = false;
  // The row judges how fontconfig's configuration is read, which only the
  // desktop build does (the Windows program asks GDI for its face).
  bool fontconfigOnly = false;
};

// The start of a configuration, cut off in the middle of an element.
const char* const kCutShort =
    "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
    "<fontconfig>\n  <dir>/usr/share/fon";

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
  if (c.fontconfigOnly && AnotherProgramUnderTest()) {
    GTEST_SKIP() << "a configuration that only the desktop build's font lookup reads";
  }
  TempDir dir("mindpeek-faults");
  const fs::path faces = dir.Path() / "faces";
  fs::create_directory(faces);
  for (const char* face : c.faces) fs::create_symlink(kDejaVu / face, faces / face);
  if (c.linkedToItself) {
    fs::create_directory_symlink(".", faces / "x");
    fs::create_directory_symlink(".", faces / "y");
  }
  const fs::path made = dir.Path() / "first";
  const fs::path madeFace = made / "DejaVuSansMono.ttf";
  if (c.made != Made::kNone) {
    fs::create_directory(made);
    Write(madeFace, c.made == Made::kOutlinesEmptied ? testing_support::DejaVuWithOutlines('\0')
                                                     : testing_support::DejaVuWithOutlines('\xFF'));
  }
  const fs::path config = dir.Path() / "fonts.conf";
  if (c.contents) {
    Write(config, *c.contents);
  } else if (!c.missing) {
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
      for (const auto& [mark, path] :
           {std::pair{"{made}", madeFace}, std::pair{"{config}", config}}) {
        if (const std::size_t at = line.find(mark); at != std::string::npos) {
          line.replace(at, std::string_view(mark).size(), path.string());
        }
      }
      EXPECT_EQ(session.Prog().Stderr(), line + "\n");
    }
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
  // Whatever fontconfig made of the configuration, it said nothing of it.
  if (!AnotherProgramUnderTest()) {
    EXPECT_EQ(session.Prog().Stderr(), "");
  }
  if (c.drawnAsUsual) {
    // Once that program has ended: two Windows programs under one wine
    // server would take each other's keys.
    Session usual;
    EXPECT_EQ(Describe(Compare(PlayTo(usual, Screen::kIntro), intro)), "identical")
        << "the intro is not drawn in the usual monospaced face";
    usual.Key(XK_Escape);
    EXPECT_EQ(usual.Prog().WaitExit(1000ms), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, Fonts,
    testing::Values(
        FontCase{"NoFaceAtAll", {}}, FontCase{"OnlyAProportionalFace", {"DejaVuSans.ttf"}},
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
                 "mindpeek: no usable font: the face in {made}: \"A\" does not load at 8.25 pt"},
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
                 "mindpeek: no usable font: the face in {made}: \"A\" draws nothing at 8.25 pt"},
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
                 "mindpeek: no usable font: the face in {made}: the file is empty"},
        FontCase{"AProportionalFaceNamedAsTheWindowsFace",
                 {"DejaVuSans.ttf", "DejaVuSansMono.ttf"},
                 false,
                 true,
                 Made::kNone,
                 "",
                 kProportionalNamedAsTheWindowsFace,
                 true},
        // fontconfig cannot read the configuration, and goes on with its
        // defaults, which find the system's faces: it plays, and fontconfig's
        // complaints reach nobody.
        FontCase{.name = "ConfigurationFileEmpty",
                 .plays = true,
                 .contents = "",
                 .fontconfigOnly = true},
        FontCase{.name = "ConfigurationFileGarbage",
                 .plays = true,
                 .contents = "garbage\x01\n",
                 .fontconfigOnly = true},
        FontCase{.name = "ConfigurationFileCutShort",
                 .plays = true,
                 .contents = kCutShort,
                 .fontconfigOnly = true},
        // A configuration read with a complaint, and no face: the complaint is
        // the reason.
        FontCase{.name = "NoFaceAndAComplaint",
                 .line = "mindpeek: no usable font: fontconfig finds no monospaced face with "
                         "Cyrillic letters, and says of its configuration: \"{config}\", line 4: "
                         "unknown element \"foo\"",
                 .rules = "  <foo/>\n",
                 .fontconfigOnly = true},
        // Links back to the folder itself, under two names: each name is the
        // same folder, read once.
        FontCase{.name = "FolderLinkedToItselfTwice",
                 .faces = {"DejaVuSansMono.ttf"},
                 .plays = true,
                 .drawnAsUsual = true,
                 .linkedToItself = true,
                 .fontconfigOnly = true}),
    testing_support::CaseName());

}  // namespace
}  // namespace e2e

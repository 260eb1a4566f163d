// The real program's own words, in English and in Russian: its options
// (--help, -h, --version, an argument it does not know) with a display and
// without one, and the one line it ends with when the platform fails it (no
// display; no usable font, which the Windows program also shows in a message
// box). The expected texts come from the catalogue built into the programs
// without gettext; the Linux program reads the same catalogue through gettext,
// so a row also fails where the two part.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "po/catalogue_lookup.h"
#include "tests/support/session.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

enum class Language { kEnglish, kRussian };

// The environment of a person whose language is `language`. The Russian one
// is a real Russian locale, compiled for the tests (the machine may have
// none).
std::string LanguageEnvironment(Language language) {
  if (language == Language::kEnglish) {
    return "env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=C.UTF-8";
  }
  return std::string("env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=ru_RU.UTF-8 LOCPATH=") +
         MINDPEEK_TEST_LOCALES;
}

const catalogue::Language* Russian() {
  return catalogue::LanguageNamed("ru");
}

// The catalogue's entry whose English begins with `start`: the texts the
// program's --help is made of.
const catalogue::Entry& EntryStarting(std::string_view start) {
  const catalogue::Language* russian = Russian();
  for (int i = 0; russian && i < russian->count; ++i) {
    if (std::string_view(russian->entries[i].english).starts_with(start)) {
      return russian->entries[i];
    }
  }
  throw std::runtime_error("the catalogue has no entry starting \"" + std::string(start) + "\"");
}

std::string In(Language language, const catalogue::Entry& entry) {
  return language == Language::kEnglish ? entry.english : entry.translation;
}

std::string In(Language language, const char* english) {
  return language == Language::kEnglish ? english : catalogue::Find(Russian(), english);
}

bool UnderWine() {
  return LaunchCommand().rfind("wine ", 0) == 0;
}

// The line as wine's message-box trace writes a text (WINEDEBUG=+msgbox, set
// by scripts/win32-test.sh): L"..." with \n, \", \\ and \xxxx (four hex
// digits) for any other unit outside printable ASCII.
std::string AsWineTraces(const std::string& utf8) {
  std::u16string units;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    const int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? byte : byte & (0x3F >> (length - 1));
    for (int k = 1; k < length; ++k) c = (c << 6) | (utf8[i + k] & 0x3F);
    i += length;
    if (c >= 0x10000) {
      units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      units += static_cast<char16_t>(c);
    }
  }
  std::string traced = "L\"";
  for (const char16_t unit : units) {
    if (unit == u'\n') {
      traced += "\\n";
    } else if (unit == u'"' || unit == u'\\') {
      traced += '\\';
      traced += static_cast<char>(unit);
    } else if (unit >= 0x20 && unit < 0x7F) {
      traced += static_cast<char>(unit);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\%04x", static_cast<unsigned>(unit));
      traced += escaped;
    }
  }
  return traced + "\"";
}

// Whether wine's trace in `all` shows a message box with `line`. Wine cuts a
// long text short in its trace, ending it with "...": then what it shows is
// the line's start.
bool BoxShows(const std::string& all, const std::string& line) {
  constexpr std::string_view kTrace = ":trace:msgbox:MSGBOX_OnInit ";
  const std::string traced = AsWineTraces(line);
  for (std::size_t at = all.find(kTrace); at != std::string::npos; at = all.find(kTrace, at + 1)) {
    const std::size_t from = at + kTrace.size();
    std::string shown = all.substr(from, all.find('\n', from) - from);
    if (shown == traced) return true;
    constexpr std::string_view kCut = "\"...";
    if (shown.size() > kCut.size() && shown.ends_with(kCut)) {
      shown.resize(shown.size() - kCut.size());
      if (traced.starts_with(shown)) return true;
    }
  }
  return false;
}

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// stderr without wine's own trace lines (the message box's).
std::string ProgramLines(const std::string& text) {
  std::istringstream in(text);
  std::string line, kept;
  while (std::getline(in, line)) {
    if (line.find(":trace:") == std::string::npos) kept += line + "\n";
  }
  return kept;
}

// ---------------------------------------------------------------------------
// The options.

enum class Answer { kHelp, kVersion, kUnknown, kNoDisplay };

struct OptionCase {
  const char* name;
  const char* arguments;
  Answer answer;
  const char* unknown = "";  // for kUnknown: the argument the line names
};

// Each row in both languages, with a display and without.
const OptionCase kOptions[] = {
    {"Help", "--help", Answer::kHelp},
    {"ShortHelp", "-h", Answer::kHelp},
    {"Version", "--version", Answer::kVersion},
    {"UnknownOption", "--bogus", Answer::kUnknown, "--bogus"},
    {"UnknownArgument", "play", Answer::kUnknown, "play"},
    // Nothing is answered while an argument is not understood.
    {"HelpAndAnUnknownOption", "--help --bogus", Answer::kUnknown, "--bogus"},
    // The first one asked for is answered.
    {"VersionThenHelp", "--version --help", Answer::kVersion},
};

struct Row {
  OptionCase option;
  Language language;
};

// Without a display, the trick itself ends at once with its one line.
const OptionCase kPlayWithoutADisplay = {"TheTrick", "", Answer::kNoDisplay};

std::vector<Row> Rows(bool withADisplay) {
  std::vector<Row> rows;
  for (const Language language : {Language::kEnglish, Language::kRussian}) {
    for (const OptionCase& option : kOptions) rows.push_back({option, language});
    if (!withADisplay) rows.push_back({kPlayWithoutADisplay, language});
  }
  return rows;
}

void PrintTo(const Row& row, std::ostream* out) {
  *out << row.option.name << (row.language == Language::kEnglish ? " in English" : " in Russian");
}

std::string RowName(const testing::TestParamInfo<Row>& info) {
  return std::string(info.param.option.name) +
         (info.param.language == Language::kEnglish ? "InEnglish" : "InRussian");
}

// Runs the program with the row's arguments on `display` (none where empty)
// and checks what it answered, where, and how it ended.
void ExpectTheAnswer(const Row& row, const std::string& display) {
  TempDir dir("mindpeek-messages");
  const fs::path out = dir.Path() / "stdout";
  const std::string prefix =
      display.empty() ? "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " : "";
  Program program(prefix + LanguageEnvironment(row.language) + " " + LaunchCommand() + " " +
                      row.option.arguments + " >'" + out.string() + "'",
                  display);
  const std::optional<int> status = program.WaitExit(10s);
  ASSERT_TRUE(status) << "still running after 10 s: the options must not wait for anything";
  const std::string printed = ReadWhole(out);
  const std::string errors = ProgramLines(program.Stderr());
  const Language language = row.language;

  switch (row.option.answer) {
    case Answer::kHelp: {
      EXPECT_EQ(*status, 0);
      EXPECT_EQ(errors, "");
      const std::string usage = In(language, "Usage: mindpeek [--help | --version]");
      EXPECT_EQ(printed.substr(0, usage.size() + 1), usage + "\n") << printed;
      // What the program is, its keys, its options, what it reads and how it
      // ends, each as the catalogue words it.
      for (const char* start : {"A full-screen", "Keys:", "Options:", "Exit status:",
                                UnderWine() ? "Language:" : "Environment:"}) {
        EXPECT_NE(printed.find(In(language, EntryStarting(start))), std::string::npos)
            << "--help lacks its \"" << start << "\" part:\n"
            << printed;
      }
      EXPECT_EQ(printed.back(), '\n');
      break;
    }
    case Answer::kVersion:
      EXPECT_EQ(*status, 0);
      EXPECT_EQ(errors, "");
      EXPECT_EQ(printed, "mindpeek " MINDPEEK_VERSION "\n");
      break;
    case Answer::kUnknown: {
      EXPECT_EQ(*status, 2);
      EXPECT_EQ(printed, "");
      const std::string format = In(language, EntryStarting("unknown option"));
      std::vector<char> line(format.size() + 64);
      std::snprintf(line.data(), line.size(), format.c_str(), row.option.unknown);
      EXPECT_EQ(errors, "mindpeek: " + std::string(line.data()) + "\n");
      break;
    }
    case Answer::kNoDisplay: {
      EXPECT_EQ(*status, 1);
      EXPECT_EQ(printed, "");
      const std::string what = "mindpeek: " + In(language, "cannot open the display") + ": ";
      if (UnderWine()) {
        // The reason is Windows' own, in its own language.
        EXPECT_EQ(errors.rfind(what, 0), 0u) << errors;
        EXPECT_GT(errors.size(), what.size() + 2) << "no reason: " << errors;
      } else {
        EXPECT_EQ(
            errors,
            what +
                In(language,
                   "neither DISPLAY nor WAYLAND_DISPLAY is set; start it from a desktop session") +
                "\n");
      }
      break;
    }
  }
}

class Options : public testing::TestWithParam<Row> {};

TEST_P(Options, AnswerWithoutOpeningTheWindow) {
  XServer server;
  ExpectTheAnswer(GetParam(), server.Name());
  // Nothing of the program's reached the screen: the root has no window that
  // it had not before.
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  ASSERT_TRUE(XQueryTree(server.Connection(), DefaultRootWindow(server.Connection()), &root,
                         &parent, &children, &count));
  if (children) XFree(children);
  if (!UnderWine()) {
    EXPECT_EQ(count, 0u) << "windows on the screen";
  }
}

INSTANTIATE_TEST_SUITE_P(Messages, Options, testing::ValuesIn(Rows(true)), RowName);

// Without any display. Named as the fault rows without a display are: the
// Windows tests run those last (see scripts/win32-test.sh).
class NoDisplay : public testing::TestWithParam<Row> {};

TEST_P(NoDisplay, OptionsAnswerAllTheSameAndTheTrickEndsWithItsLine) {
  ExpectTheAnswer(GetParam(), "");
}

INSTANTIATE_TEST_SUITE_P(Faults, NoDisplay, testing::ValuesIn(Rows(false)), RowName);

// ---------------------------------------------------------------------------
// The one line of a platform failure, in each language: without a display
// above, and here without a usable face.

void PrintTo(Language language, std::ostream* out) {
  *out << (language == Language::kEnglish ? "English" : "Russian");
}

std::string LanguageName(const testing::TestParamInfo<Language>& info) {
  return info.param == Language::kEnglish ? "English" : "Russian";
}

// No usable font: a fontconfig configuration with no face at all. The Windows
// tests run these rows (named as the fault rows without a face are) with a
// proportional face standing for Lucida Console, and the program shows the
// line in a message box too.
class Fonts : public testing::TestWithParam<Language> {};

TEST_P(Fonts, NoUsableFaceIsSaidInThePersonsLanguage) {
  const Language language = GetParam();
  TempDir dir("mindpeek-messages");
  const fs::path config = dir.Path() / "fonts.conf";
  std::ofstream(config) << "<?xml version=\"1.0\"?>\n"
                        << "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                        << "<fontconfig>\n</fontconfig>\n";
  // Under wine: a server of its own, as after each change of the faces, not
  // one that programs ended halfway left behind. Its first start can take
  // seconds on a busy machine; what this row judges is the language of the line.
  if (UnderWine()) {
    ASSERT_EQ(std::system("wineserver -w"), 0);
  }
  Session session("env FONTCONFIG_FILE='" + config.string() + "' " + LanguageEnvironment(language) +
                  " " + LaunchCommand());
  const std::optional<int> status = session.Prog().WaitExit(30s);
  ASSERT_TRUE(status) << "still running after 30 s; stderr: " << session.Prog().Stderr();
  EXPECT_EQ(*status, 1);
  const std::string all = session.Prog().Stderr();
  const std::string line = ProgramLines(all);
  const std::string what = "mindpeek: " + In(language, "no usable font") + ": ";
  if (UnderWine()) {
    ASSERT_EQ(line.rfind(what, 0), 0u) << all;
    std::string shown = line.substr(0, line.size() - 1);
    if (!shown.empty() && shown.back() == '\r') shown.pop_back();
    EXPECT_TRUE(BoxShows(all, shown)) << "no message box with the line; stderr:\n" << all;
  } else {
    EXPECT_EQ(line, what +
                        In(language,
                           EntryStarting("no monospaced face with Cyrillic letters is installed")) +
                        "\n");
  }
}

std::string FaceRowName(const testing::TestParamInfo<Language>& info) {
  return "NoFaceAtAllIn" + LanguageName(info);
}

INSTANTIATE_TEST_SUITE_P(Faults, Fonts, testing::Values(Language::kEnglish, Language::kRussian),
                         FaceRowName);

// `format` with each %s replaced by the next of `arguments`.
std::string Filled(std::string format, std::initializer_list<std::string> arguments) {
  std::size_t at = 0;
  for (const std::string& argument : arguments) {
    at = format.find("%s", at);
    if (at == std::string::npos) throw std::runtime_error("more arguments than places: " + format);
    format.replace(at, 2, argument);
    at += argument.size();
  }
  return format;
}

// A reason filled in at run time (the stack limit, and the limit it needs)
// is the catalogue's format in the person's language, with its arguments in
// their places.
class Stack : public testing::TestWithParam<Language> {};

TEST_P(Stack, AFormatIsFilledInThePersonsLanguage) {
  const Language language = GetParam();
  if (UnderWine()) GTEST_SKIP() << "a Windows program's stack is fixed when it is linked";
  Session session("prlimit --stack=90112 -- " + LanguageEnvironment(language) + " " +
                  LaunchCommand());
  const std::optional<int> status = session.Prog().WaitExit(1000ms);
  ASSERT_TRUE(status) << "still running after a second; stderr: " << session.Prog().Stderr();
  EXPECT_EQ(*status, 1);
  EXPECT_EQ(session.Prog().Stderr(),
            "mindpeek: " + In(language, "cannot start") + ": " +
                Filled(In(language, EntryStarting("its stack may grow to %s KiB only")),
                       {"88", "512", "512"}) +
                "\n");
}

std::string StackRowName(const testing::TestParamInfo<Language>& info) {
  return "StackOf88KiBIn" + LanguageName(info);
}

INSTANTIATE_TEST_SUITE_P(Faults, Stack, testing::Values(Language::kEnglish, Language::kRussian),
                         StackRowName);

}  // namespace
}  // namespace e2e

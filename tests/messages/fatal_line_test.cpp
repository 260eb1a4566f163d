// The one line a platform failure ends with, as Die writes it: a format's
// places filled with what a library gave, whatever it gave (nothing, a null,
// several lines), never more than one line, never cut inside a character.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/fatal.h"
#include "forms/fatal_text.h"

namespace {

// The formats' places are counted when the program is compiled.
static_assert(forms::Conversions("no %s here") == 1);
static_assert(forms::Conversions("%s failed: %s; 100%% sure") == 2);

struct FillCase {
  const char* name;
  const char* format;
  std::vector<const char*> arguments;
  std::string filled;
};

class Filled : public testing::TestWithParam<FillCase> {};

TEST_P(Filled, SaysWhatTheLibraryGaveOnOneLine) {
  const FillCase& c = GetParam();
  // English: the tests run with no language of their own.
  if (c.arguments.size() == 1) {
    EXPECT_EQ(forms::Filled(c.format, {c.arguments[0]}), c.filled);
  } else {
    EXPECT_EQ(forms::Filled(c.format, {c.arguments[0], c.arguments[1]}), c.filled);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Messages, Filled,
    testing::Values(
        FillCase{"AReason",
                 "%s failed: %s",
                 {"SDL_Init", "x11 not available"},
                 "SDL_Init failed: x11 not available"},
        FillCase{"NoReasonAtAll",
                 "%s failed: %s",
                 {"SDL_Init", nullptr},
                 "SDL_Init failed: no reason given"},
        FillCase{
            "AnEmptyReason", "%s failed: %s", {"SDL_Init", ""}, "SDL_Init failed: no reason given"},
        FillCase{
            "OnlyBlanks", "%s failed: %s", {"SDL_Init", " \n"}, "SDL_Init failed: no reason given"},
        FillCase{"AReasonEndingInALineBreak",
                 "%s failed: %s",
                 {"TTF_Init", "Out of memory\r\n"},
                 "TTF_Init failed: Out of memory"},
        FillCase{"AReasonOfTwoLines",
                 "%s failed: %s",
                 {"xcb", "first\nsecond\tthird"},
                 "xcb failed: first second third"},
        FillCase{"APerCentSign", "100%% of %s", {"it"}, "100% of it"}),
    [](const testing::TestParamInfo<FillCase>& row) { return std::string(row.param.name); });

TEST(FatalLine, IsWhatFailedAndWhy) {
  char line[forms::kLongestLine];
  const std::size_t length = forms::WriteFatalLine(line, sizeof line, "cannot open the display",
                                                   "%s failed: %s", {"SDL_Init", nullptr});
  EXPECT_EQ(std::string(line, length),
            "mindpeek: cannot open the display: SDL_Init failed: no reason given");
  EXPECT_EQ(line[length], '\0');
}

TEST(FatalLine, ALongReasonIsCutBetweenCharacters) {
  // Two bytes a letter, after an odd number of bytes: any cut at the buffer's
  // end would fall inside a letter.
  std::string reason;
  for (int i = 0; i < 2000; ++i) reason += "Ж";
  for (const std::size_t size : {std::size_t{64}, std::size_t{65}, forms::kLongestLine}) {
    std::vector<char> line(size);
    const std::size_t length =
        forms::WriteFatalLine(line.data(), size, "x", "%s failed: %s", {"y", reason.c_str()});
    SCOPED_TRACE(size);
    EXPECT_LT(length, size);
    EXPECT_EQ(line[length], '\0');
    const std::string text(line.data(), length);
    ASSERT_EQ(text.rfind("mindpeek: x: y failed: ", 0), 0u);
    const std::string letters = text.substr(std::string("mindpeek: x: y failed: ").size());
    EXPECT_EQ(letters.size() % 2, 0u) << "half a letter at the end";
    EXPECT_EQ(letters, reason.substr(0, letters.size()));
  }
}

TEST(FatalLine, DieWritesItAndEndsWithStatusOne) {
  EXPECT_EXIT(forms::Die("cannot start the event loop", "%s failed: %s", "pipe2", ""),
              testing::ExitedWithCode(1),
              "^mindpeek: cannot start the event loop: pipe2 failed: no reason given\n$");
}

}  // namespace

// The page's own face holds every character the screens draw: a character
// missing from it would be drawn in whatever face the browser finds, and the
// table's columns would no longer line up.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "screens/intro_screen.h"
#include "screens/reveal_screen.h"
#include "screens/table_screen.h"

namespace {

using Range = std::pair<char32_t, char32_t>;

// The ranges of the face's list: "U+0410-044F" or "U+0401", a '#' starting a
// comment.
std::vector<Range> FaceRanges() {
  std::ifstream file(MINDPEEK_FACE_CHARACTERS);
  EXPECT_TRUE(file) << MINDPEEK_FACE_CHARACTERS;
  std::vector<Range> ranges;
  std::string line;
  while (std::getline(file, line)) {
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
      EXPECT_EQ(word.rfind("U+", 0), 0U) << word;
      const std::size_t dash = word.find('-');
      const auto first = static_cast<char32_t>(std::stoul(word.substr(2, dash - 2), nullptr, 16));
      const auto last = dash == std::string::npos
                            ? first
                            : static_cast<char32_t>(std::stoul(word.substr(dash + 1), nullptr, 16));
      ranges.emplace_back(first, last);
    }
  }
  return ranges;
}

// The code points of well-formed UTF-8 text.
std::vector<char32_t> CodePoints(std::string_view text) {
  std::vector<char32_t> points;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t point = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (int k = 1; k < length; ++k) {
      point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    points.push_back(point);
    i += static_cast<std::size_t>(length);
  }
  return points;
}

bool Held(const std::vector<Range>& ranges, char32_t point) {
  for (const auto& [first, last] : ranges) {
    if (point >= first && point <= last) return true;
  }
  return false;
}

void ExpectHeld(const std::vector<Range>& ranges, std::string_view text) {
  for (char32_t point : CodePoints(text)) {
    EXPECT_TRUE(Held(ranges, point)) << "U+" << std::hex << static_cast<std::uint32_t>(point)
                                     << " of \"" << text << "\" is not in the face";
  }
}

TEST(FaceCharacters, CoverEveryTextOfTheScreens) {
  const std::vector<Range> ranges = FaceRanges();
  ASSERT_FALSE(ranges.empty());
  ExpectHeld(ranges, screens::kCreditLine);
  for (std::string_view line : screens::kIntroLines) ExpectHeld(ranges, line);
  for (std::string_view line : screens::kInstructions) ExpectHeld(ranges, line);
  for (std::string_view line : screens::kClosingLines) ExpectHeld(ranges, line);
  // The cells: two digits and a letter of either case.
  ExpectHeld(ranges, "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
}

// The list is what the face is cut to: the Cyrillic alphabet whole, beside
// the printable ASCII.
TEST(FaceCharacters, HoldTheWholeCyrillicAlphabet) {
  const std::vector<Range> ranges = FaceRanges();
  const auto code = [](char32_t point) { return static_cast<std::uint32_t>(point); };
  for (char32_t point = U'А'; point <= U'я'; ++point)
    EXPECT_TRUE(Held(ranges, point)) << code(point);
  EXPECT_TRUE(Held(ranges, U'Ё'));
  EXPECT_TRUE(Held(ranges, U'ё'));
  for (char32_t point = U' '; point <= U'~'; ++point)
    EXPECT_TRUE(Held(ranges, point)) << code(point);
}

}  // namespace

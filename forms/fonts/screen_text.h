// What the window's face has to draw, on every back end: the sizes the
// screens print at and every character of their texts. The font lookup
// checks a face against it, the browser's copy of its face is cut to it
// (web/face_characters.txt is written from kTextCharacters, see
// face_characters.cmake), and the tests hold the screens' texts to it.
#pragma once

#include <cstddef>
#include <string_view>

namespace forms::fonts {

// The sizes in points: the credit line's 8.25, the table's 14, the intro's
// and the closing lines' 24, the revealed letter's 72.
inline constexpr double kTextSizes[] = {8.25, 14, 24, 72};

// The characters of every text, as ranges of code points, with what they
// are. (face_characters.cmake reads the lines below as they are written.)
struct CharacterRange {
  char32_t first;
  char32_t last;
  const char* what;
};
inline constexpr CharacterRange kTextCharacters[] = {
    {0x0020, 0x007E, "Latin letters, digits, the space and the punctuation"},
    {0x0401, 0x0401, "Ё"},
    {0x0410, 0x044F, "А to я"},
    {0x0451, 0x0451, "ё"},
};

constexpr bool IsTextCharacter(char32_t c) {
  for (const CharacterRange& range : kTextCharacters) {
    if (c >= range.first && c <= range.last) return true;
  }
  return false;
}

// Letters of each kind the texts are made of (Latin letters of both cases,
// digits, Cyrillic letters of both cases), as code points and as UTF-8: a
// face is taken only if each of them draws at each of kTextSizes. A face's
// character map only says what the face claims.
struct ProbeLetter {
  char32_t codePoint;
  std::string_view utf8;
};
inline constexpr ProbeLetter kProbeLetters[] = {{U'A', "A"}, {U'z', "z"}, {U'0', "0"},
                                                {U'9', "9"}, {U'Ж', "Ж"}, {U'я', "я"}};

}  // namespace forms::fonts

// The catalogue built into the programs without gettext (Windows, the
// browser): every entry whole in both languages, its conversions kept, each
// line of it fit for a terminal; and the language names that choose it.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "po/catalogue_lookup.h"

namespace {

// The conversions of a printf format, in order ("%s", "%d", ...).
std::vector<std::string> Conversions(std::string_view format) {
  std::vector<std::string> found;
  for (std::size_t i = format.find('%'); i != std::string_view::npos; i = format.find('%', i + 2)) {
    found.emplace_back(format.substr(i, 2));
  }
  return found;
}

// Characters, not bytes, per line.
std::vector<std::size_t> LineWidths(std::string_view text) {
  std::vector<std::size_t> widths{0};
  for (const char c : text) {
    if (c == '\n') {
      widths.push_back(0);
    } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      ++widths.back();
    }
  }
  return widths;
}

bool HasCyrillic(std::string_view text) {
  // U+0400 to U+04FF: 0xD0 or 0xD1 and one byte more in UTF-8.
  return text.find('\xD0') != std::string_view::npos || text.find('\xD1') != std::string_view::npos;
}

TEST(Catalogue, HasRussian) {
  const catalogue::Language* russian = catalogue::LanguageNamed("ru");
  ASSERT_NE(russian, nullptr);
  // The options' texts and the platform failures' at the least.
  EXPECT_GE(russian->count, 60);
}

TEST(Catalogue, EveryEntryIsWholeInBothLanguages) {
  for (const catalogue::Language& language : catalogue::kLanguages) {
    for (int i = 0; i < language.count; ++i) {
      const std::string_view english = language.entries[i].english;
      const std::string_view translation = language.entries[i].translation;
      SCOPED_TRACE(std::string(language.code) + ": " + std::string(english));
      EXPECT_FALSE(english.empty());
      EXPECT_FALSE(translation.empty());
      EXPECT_NE(translation, english) << "left in English";
      if (std::string_view(language.code) == "ru") {
        EXPECT_TRUE(HasCyrillic(translation));
      }
      EXPECT_EQ(Conversions(translation), Conversions(english));
      // As --help and the one line show them: no line wider than a terminal's
      // 80 columns where the English keeps to it.
      const std::vector<std::size_t> widths = LineWidths(translation);
      if (LineWidths(english).size() > 1) {
        for (const std::size_t width : widths) EXPECT_LE(width, 80u);
      }
    }
  }
}

TEST(Catalogue, TheLanguageIsChosenByItsName) {
  struct Case {
    const char* name;
    bool russian;
  };
  const Case cases[] = {
      {"ru", true},       {"ru_RU.UTF-8", true}, {"ru-RU", true},  {"ru_UA", true},
      {"ru@latin", true}, {"rus", false},        {"en_US", false}, {"C.UTF-8", false},
      {"", false},        {"r", false},
  };
  for (const Case& c : cases) {
    const catalogue::Language* found = catalogue::LanguageNamed(c.name);
    EXPECT_EQ(found != nullptr && std::string_view(found->code) == "ru", c.russian) << c.name;
  }
  EXPECT_EQ(catalogue::LanguageNamed(nullptr), nullptr);
}

// The messages that every platform's failures are made of, whatever a back
// end adds: each has its Russian, with its English's places.
TEST(Catalogue, HasTheMessagesEveryBackEndEndsWith) {
  const catalogue::Language* russian = catalogue::LanguageNamed("ru");
  ASSERT_NE(russian, nullptr);
  const char* const keys[] = {
      "%s failed: %s",    // a library call and the library's words
      "no reason given",  // where the library gave none
      "out of memory",    // what failed, wherever memory ran out
      "cannot open the display",
      "cannot create the window",
      "cannot draw in the window",
      "cannot show the window",
      "display lost",
      "no usable font",
      "cannot start",
      "cannot start the event loop",
      "lost the event queue",
      "its stack may grow to %s KiB only, and it needs %s KiB; raise the limit (ulimit -s %s)",
  };
  for (const char* key : keys) {
    SCOPED_TRACE(key);
    const std::string_view translation = catalogue::Find(russian, key);
    EXPECT_NE(translation, std::string_view(key)) << "no Russian";
    EXPECT_TRUE(HasCyrillic(translation));
    EXPECT_EQ(Conversions(translation), Conversions(key));
  }
}

TEST(Catalogue, WhatItLacksStaysEnglish) {
  const catalogue::Language* russian = catalogue::LanguageNamed("ru");
  const char* unknown = "a reason composed at run time";
  EXPECT_EQ(catalogue::Find(russian, unknown), unknown);
  EXPECT_EQ(catalogue::Find(nullptr, "no usable font"), std::string_view("no usable font"));
  EXPECT_STRNE(catalogue::Find(russian, "no usable font"), "no usable font");
}

}  // namespace

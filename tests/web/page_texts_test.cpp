// The page's own texts (web/index.html's TEXTS, which the page and the
// program's part of it show by key) speak every language of the program's
// catalogue: a text without its wording would show in English to a person
// whose browser is Russian, and a key that TEXTS lacks would end the page with
// a script error instead of its line.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "po/catalogue_lookup.h"

namespace {

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

const std::string kSource = MINDPEEK_SOURCE_DIR;

// TEXTS as the build reads it (web/make_page.cmake): "    key: "text",", one
// a line, between "var TEXTS = {" and "  };".
std::map<std::string, std::string> Texts() {
  const std::string page = Contents(kSource + "/web/index.html");
  const std::size_t start = page.find("var TEXTS = {\n");
  const std::size_t end = page.find("\n  };", start);
  EXPECT_NE(start, std::string::npos) << "web/index.html has no TEXTS table";
  EXPECT_NE(end, std::string::npos);
  std::map<std::string, std::string> texts;
  if (start == std::string::npos || end == std::string::npos) return texts;
  std::istringstream lines(page.substr(start + 14, end - start - 14));
  const std::regex entry(R"re(^    ([A-Za-z]+): "([^"\\]*)",$)re");
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    EXPECT_TRUE(std::regex_match(line, match, entry)) << "not a line of TEXTS: " << line;
    if (!match.empty()) texts[match[1]] = match[2];
  }
  return texts;
}

int Conversions(const std::string& text) {
  int count = 0;
  for (std::size_t at = text.find("%s"); at != std::string::npos; at = text.find("%s", at + 2)) {
    ++count;
  }
  return count;
}

TEST(PageTexts, EachHasItsWordingInEveryLanguageOfTheCatalogue) {
  const std::map<std::string, std::string> texts = Texts();
  for (const char* key : {"loading", "ended", "file", "cannotLoad", "answered"}) {
    EXPECT_EQ(texts.count(key), 1u) << key;
  }
  ASSERT_GT(std::size(catalogue::kLanguages), 0u);
  for (const catalogue::Language& language : catalogue::kLanguages) {
    for (const auto& [key, english] : texts) {
      SCOPED_TRACE(std::string(language.code) + ": " + key);
      const std::string wording = catalogue::Find(&language, english.c_str());
      EXPECT_NE(wording, english) << "po/" << language.code << ".po has no wording of \"" << english
                                  << "\"";
      EXPECT_EQ(Conversions(wording), Conversions(english));
    }
  }
}

// Every text the page's scripts ask for by key (say, Module.mindpeekSay) is
// one of TEXTS, and every one of TEXTS is asked for.
TEST(PageTexts, TheScriptsAskForTextsThatExist) {
  const std::map<std::string, std::string> texts = Texts();
  const std::regex asked(R"re((?:\bsay|mindpeekSay)\(["']([A-Za-z]+)["'])re");
  std::set<std::string> used;
  for (const char* file :
       {"/web/index.html", "/forms/web/web_face.js.in", "/forms/web/web_backend.cpp"}) {
    const std::string text = Contents(kSource + file);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), asked);
         it != std::sregex_iterator(); ++it) {
      const std::string key = (*it)[1];
      EXPECT_EQ(texts.count(key), 1u) << file << " asks for \"" << key << "\", which TEXTS lacks";
      used.insert(key);
    }
  }
  for (const auto& [key, english] : texts) {
    EXPECT_EQ(used.count(key), 1u) << "no script shows TEXTS." << key;
  }
}

}  // namespace

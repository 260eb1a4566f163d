// What the window's face is checked for, and the browser's face is cut to,
// is what the program draws: every character of every text at every size,
// on every screen of two rounds; and the probe letters are of those texts.
#include "forms/fonts/screen_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <set>
#include <string>

#include "app/frm_main.h"
#include "assets/artwork.h"
#include "forms/fonts/usable_face.h"
#include "forms/recording/recording_backend.h"
#include "forms/utf8.h"
#include "tests/support/counting_random.h"

namespace {

using forms::fonts::IsTextCharacter;
using forms::fonts::kTextSizes;

std::array<forms::Image, 3> Pictures() {
  std::array<forms::Image, 3> pictures;
  constexpr int kSide = assets::kPictureSide;
  for (auto& p : pictures) {
    p = forms::Image{kSide, kSide, std::vector<std::uint32_t>(kSide * kSide)};
  }
  return pictures;
}

// The texts of the intro, two tables and two reveals as the program draws
// them on a window of the usual size.
std::vector<forms::Op> TextsOfTwoRounds() {
  forms::RecordingBackend backend(1280, 800);
  forms::Form form(backend);
  testing_support::CountingRandom random(3);
  app::FrmMain frmMain(form, random, Pictures());
  const auto click = [&](int index) {
    const forms::PictureBox& p = *frmMain.PicSq()[static_cast<std::size_t>(index)];
    form.RaiseMouseDown(p.Left() + 1, p.Top() + 1);
    form.RaiseMouseUp(frmMain, p.Left() + 1, p.Top() + 1);
  };
  form.RaiseLoad(frmMain);
  for (int round = 0; round < 2; ++round) {
    form.RaiseKeyDown(frmMain, forms::kKeyReturn, 0);
    for (int i = 0; i < 3; ++i) click(i);
  }
  std::vector<forms::Op> texts;
  for (const forms::Op& op : backend.Ops()) {
    if (op.kind == forms::Op::Kind::kText) texts.push_back(op);
  }
  return texts;
}

TEST(ScreenText, HoldsEveryCharacterAndEverySizeTheScreensDraw) {
  const std::vector<forms::Op> texts = TextsOfTwoRounds();
  ASSERT_GT(texts.size(), 200u) << "the intro, two tables and two reveals";
  std::set<double> drawn;
  for (const forms::Op& op : texts) {
    drawn.insert(op.points);
    for (std::size_t i = 0; i < op.text.size();) {
      const char32_t c = forms::NextCodePoint(op.text, i);
      EXPECT_TRUE(IsTextCharacter(c))
          << "U+" << std::hex << static_cast<std::uint32_t>(c) << " of \"" << op.text << "\"";
    }
  }
  // The check draws at exactly these: no size left out, none checked for
  // nothing (each costs the start its time).
  EXPECT_EQ(drawn, std::set<double>(std::begin(kTextSizes), std::end(kTextSizes)));
  // A cell's letter may be any Latin letter, of either case.
  for (char c = 'a'; c <= 'z'; ++c) {
    EXPECT_TRUE(IsTextCharacter(static_cast<char32_t>(c)));
    EXPECT_TRUE(IsTextCharacter(static_cast<char32_t>(c - 'a' + 'A')));
  }
}

TEST(ScreenText, ProbeLettersAreTheirOwnUtf8AndOfTheTexts) {
  for (const forms::fonts::ProbeLetter& letter : forms::fonts::kProbeLetters) {
    std::size_t i = 0;
    EXPECT_EQ(forms::NextCodePoint(letter.utf8, i), letter.codePoint) << letter.utf8;
    EXPECT_EQ(i, letter.utf8.size()) << letter.utf8;
    EXPECT_TRUE(IsTextCharacter(letter.codePoint)) << letter.utf8;
  }
  // Of each kind the texts are made of: a Cyrillic letter, a Latin one, a
  // digit.
  const auto has = [](char32_t first, char32_t last) {
    return std::any_of(std::begin(forms::fonts::kProbeLetters),
                       std::end(forms::fonts::kProbeLetters),
                       [&](const auto& l) { return l.codePoint >= first && l.codePoint <= last; });
  };
  EXPECT_TRUE(has(U'А', U'я'));
  EXPECT_TRUE(has(U'A', U'z'));
  EXPECT_TRUE(has(U'0', U'9'));
}

}  // namespace

// frmMain's start-up and key table, driven through the window layer's event
// entry points on the recording back end.
#include "app/frm_main.h"

#include <gtest/gtest.h>

#include <array>

#include "assets/artwork.h"
#include "forms/recording/recording_backend.h"
#include "screens/table_screen.h"
#include "tests/support/random_doubles.h"

namespace {

using forms::Op;
using screens::ScreenState;

// Checks how the main form reacts to loading, keys and clicks, by sending events through the
// window layer and reading back the recorded drawing operations, the form's state and the count of
// random values taken. Rig builds one complete window, and its helpers bring it to a wanted screen
// the way a user would. The tests clear the log, or note the count, once the starting screen is
// reached, so that what they then see comes from the event under test.
std::array<forms::Image, 3> Pictures() {
  std::array<forms::Image, 3> pictures;
  constexpr int kSide = assets::kPictureSide;
  for (auto& p : pictures)
    p = forms::Image{kSide, kSide, std::vector<std::uint32_t>(kSide * kSide)};
  return pictures;
}

// One window with frmMain on it, as the program makes it.
struct Rig {
  Rig() : backend(1280, 800), form(backend), random(7), frmMain(form, random, Pictures()) {}

  void Load() { form.RaiseLoad(frmMain); }
  void Key(std::int16_t code, int shift = 0) { form.RaiseKeyDown(frmMain, code, shift); }
  // A real click: pressed and released in the middle of the picture.
  void Click(int index) {
    // The position is read at the time of the click, so the table must have been drawn first;
    // before that the picture is hidden and has not been placed.
    const forms::PictureBox& p = *frmMain.PicSq()[static_cast<size_t>(index)];
    const double x = p.Left() + p.Width() / 2;
    const double y = p.Top() + p.Height() / 2;
    form.RaiseMouseDown(x, y);
    form.RaiseMouseUp(frmMain, x, y);
  }
  // Expects a fresh rig, because it starts with Load. The steps build on each other: Enter (13)
  // leads from the intro to the table, and the three clicks lead on to the reveal.
  void ReachState(ScreenState wanted) {
    Load();
    if (wanted == ScreenState::kIntro) return;
    Key(13);
    if (wanted == ScreenState::kTable) return;
    for (int i : {0, 1, 2}) Click(i);
  }
  ScreenState State() const { return frmMain.State().screenState; }
  // The colours of the five instruction lines of the last table drawn.
  std::vector<forms::Color> InstructionColours() const {
    std::vector<forms::Color> colours;
    // Follows the drawing order, so the result holds one colour for each instruction printed since
    // the log was last cleared, and a second table would add five more.
    for (const Op& op : backend.Ops()) {
      for (std::string_view line : screens::kInstructions) {
        if (op.kind == Op::Kind::kText && op.text == line) colours.push_back(op.color);
      }
    }
    return colours;
  }

  // Members are built in this order: form needs backend, and frmMain needs form and random.
  // Reordering them would hand out references to objects not yet built.
  forms::RecordingBackend backend;
  forms::Form form;
  testing_support::CountingRandom random;
  app::FrmMain frmMain;
};

// Inheriting from Rig lets the tests call its helpers directly, and each test gets a window of its
// own.
class FrmMainTest : public testing::Test, public Rig {};

TEST_F(FrmMainTest, LoadSeedsOnceShowsTheWindowAndDrawsTheIntro) {
  for (const auto* picture : frmMain.PicSq()) EXPECT_FALSE(picture->Visible());
  EXPECT_FALSE(backend.Shown());
  Load();
  EXPECT_EQ(random.Randomized(), 1);
  // The intro needs no random values; the first are taken when a table is built.
  EXPECT_EQ(random.Taken(), 0u);
  EXPECT_TRUE(backend.Shown());
  EXPECT_EQ(State(), ScreenState::kIntro);
  // Drawn on the surface as it was created: nothing cleared first.
  ASSERT_FALSE(backend.Ops().empty());
  EXPECT_EQ(backend.Ops().front().kind, Op::Kind::kText);
  // The credit line is printed before DrawIntro sets a font size, so it shows the size the form
  // starts with.
  EXPECT_EQ(backend.Ops().front().points, 8.25);
  EXPECT_EQ(form.DrawWidth(), 2);
}

TEST(FrmMain, KeyTable) {
  struct Case {
    ScreenState from;
    std::int16_t key;
    int shift;
    ScreenState to;
    bool newTable;  // else nothing is drawn and no value taken
    bool ends;
  };
  constexpr int kShift = forms::kShiftMask, kCtrl = forms::kCtrlMask, kAlt = forms::kAltMask;
  std::vector<Case> cases;
  // Each of the three states gets 5 shift values with 2 keys and 14 other keys, which makes 72
  // cases.
  for (ScreenState from : {ScreenState::kIntro, ScreenState::kTable, ScreenState::kReveal}) {
    const bool enterStarts = from != ScreenState::kTable;
    const ScreenState afterEnter = enterStarts ? ScreenState::kTable : from;
    for (int shift : {0, kShift, kCtrl, kAlt, kShift | kCtrl | kAlt}) {
      cases.push_back({from, 13, shift, afterEnter, enterStarts, false});
      cases.push_back({from, 27, shift, from, false, true});
    }
    // Letters, Shift, Ctrl, Alt alone, space, Tab, Backspace, F1, arrows, none.
    for (std::int16_t other : {65, 16, 17, 18, 32, 9, 8, 112, 37, 0, 255, 10, 26, 28}) {
      cases.push_back({from, other, 0, from, false, false});
    }
  }
  for (const Case& c : cases) {
    // A new window for each case, so that an ended form or leftover marks cannot affect the next.
    Rig rig;
    rig.ReachState(c.from);
    ASSERT_EQ(rig.State(), c.from);
    rig.backend.ClearLog();
    const std::size_t taken = rig.random.Taken();
    rig.Key(c.key, c.shift);
    const std::string what = "key " + std::to_string(c.key) + " shift " + std::to_string(c.shift) +
                             " in state " + std::to_string(static_cast<int>(c.from));
    EXPECT_EQ(rig.State(), c.to) << what;
    EXPECT_EQ(rig.form.Ended(), c.ends) << what;
    if (c.newTable) {
      ASSERT_FALSE(rig.backend.Ops().empty()) << what;
      EXPECT_EQ(rig.backend.Ops().front().kind, Op::Kind::kClear) << what;
      // Building takes at least 297 values: 1 for the magic letter, 2 for each of the 88 cells
      // that are not multiples of 9, and 3 for each of the 40 swaps. A letter equal to the magic
      // one is drawn again, hence "at least". The cell colours take the other 300.
      EXPECT_GE(rig.random.Taken() - taken, 297u + 300u) << what;
      EXPECT_EQ(rig.frmMain.State().clicked, (std::array<bool, 3>{})) << what;
      for (const auto* picture : rig.frmMain.PicSq()) EXPECT_TRUE(picture->Visible()) << what;
    } else {
      EXPECT_TRUE(rig.backend.Ops().empty()) << what;
      EXPECT_EQ(rig.random.Taken(), taken) << what;
    }
  }
}

TEST_F(FrmMainTest, MarksSurviveEnterOnTheTableAndAreClearedByANewRound) {
  ReachState(ScreenState::kTable);
  Click(0);
  Click(1);
  Key(13);  // nothing happens on the table screen
  EXPECT_EQ(State(), ScreenState::kTable);
  Click(2);
  EXPECT_EQ(State(), ScreenState::kReveal);

  Key(13);
  EXPECT_EQ(State(), ScreenState::kTable);
  // Had the old marks been kept, this first click would already complete the three and reveal.
  Click(2);
  Click(0);
  EXPECT_EQ(State(), ScreenState::kTable) << "the marks of the first round still counted";
  Click(1);
  EXPECT_EQ(State(), ScreenState::kReveal);
}

TEST_F(FrmMainTest, HiddenPicturesAndTheWindowOutsideThemTakeNoClicks) {
  ReachState(ScreenState::kIntro);
  // The picture's left edge is 16 and its top is (800 - 126) / 2 = 337; adding 63 gives its
  // middle.
  form.RaiseMouseDown(16 + 63, 337 + 63);  // where picture 0 will stand
  form.RaiseMouseUp(frmMain, 16 + 63, 337 + 63);
  EXPECT_EQ(frmMain.State().clicked, (std::array<bool, 3>{}));
  Key(13);
  for (int i : {0, 1, 2}) {
    form.RaiseMouseDown(640, 400);  // the middle of the table
    form.RaiseMouseUp(frmMain, 640, 400);
    // Clicks pictures 0, 1 and 1 again: three clicks but two marks, so the table must stay.
    Click(i == 2 ? 1 : i);
  }
  EXPECT_EQ(State(), ScreenState::kTable);
  // On the reveal the pictures are hidden again: a click there changes nothing.
  Click(2);
  ASSERT_EQ(State(), ScreenState::kReveal);
  backend.ClearLog();
  form.RaiseMouseDown(16 + 63, 337 + 63);
  form.RaiseMouseUp(frmMain, 16 + 63, 337 + 63);
  // The marks are all still set here, so a click that reached TeleporterClick would draw the
  // reveal again and leave operations in the log.
  EXPECT_TRUE(backend.Ops().empty());
}

TEST_F(FrmMainTest, InstructionsAreWhiteOnBothWaysIn) {
  ReachState(ScreenState::kTable);
  // DrawTable sets no colour for the instructions, so white here depends on what DrawIntro leaves
  // behind, and further down on what DrawReveal leaves.
  EXPECT_EQ(InstructionColours(), std::vector<forms::Color>(5, forms::RGB(255, 255, 255)));
  for (int i : {0, 1, 2}) Click(i);
  backend.ClearLog();
  Key(13);
  EXPECT_EQ(InstructionColours(), std::vector<forms::Color>(5, forms::RGB(255, 255, 255)));
}

TEST_F(FrmMainTest, TheRevealShowsTheMagicSymbolOfTheTable) {
  ReachState(ScreenState::kReveal);
  const std::string magic = frmMain.State().magicSymbol;
  bool shown = false;
  for (const Op& op : backend.Ops())
    shown |= op.kind == Op::Kind::kText && op.points == 72 && op.text == magic;
  EXPECT_TRUE(shown);
}

}  // namespace

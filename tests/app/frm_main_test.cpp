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

// What lands on the surface, in order; pictures are compared by where they
// end up.
std::vector<std::string> Drawn(const std::vector<Op>& ops) {
  std::vector<std::string> drawn;
  for (const Op& op : ops) {
    if (op.kind != Op::Kind::kPlacePicture) drawn.push_back(forms::Describe(op));
  }
  return drawn;
}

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
  Rig(double width = 1280, double height = 800)
      : backend(width, height), form(backend), random(7), frmMain(form, random, Pictures()) {}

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

// A size change on each screen draws that screen again as it would be drawn
// on a window of the new size, and nothing else: no value is taken, no mark
// made or lost, the state stays.
TEST(FrmMain, AResizeRedrawsTheScreenThatIsUpForTheNewSize) {
  enum class Up { kIntro, kTableAfterNoClick, kTableAfterOneClick, kTableAfterTwoClicks, kReveal };
  struct Case {
    const char* what;
    Up up;
    double width, height;
  };
  const Case cases[] = {
      {"intro, smaller", Up::kIntro, 1024, 768},
      {"intro, larger", Up::kIntro, 1920, 1080},
      {"intro, the same size", Up::kIntro, 1280, 800},
      {"table, smaller", Up::kTableAfterNoClick, 1024, 768},
      {"table after a click, smaller", Up::kTableAfterOneClick, 1024, 768},
      {"table after a click, larger", Up::kTableAfterOneClick, 1920, 1080},
      {"table after two clicks, odd size", Up::kTableAfterTwoClicks, 1367, 769},
      {"reveal, smaller", Up::kReveal, 1024, 768},
      {"reveal, larger", Up::kReveal, 2560, 1600},
  };
  // Reaches the screen; the log then holds what drew that screen last.
  const auto reach = [](Rig& rig, Up up) {
    if (up == Up::kIntro) {
      rig.Load();
      return;
    }
    rig.Load();
    if (up != Up::kReveal) rig.backend.ClearLog();
    rig.Key(13);
    if (up == Up::kTableAfterNoClick) return;
    if (up == Up::kReveal) {
      rig.Click(0);
      rig.Click(1);
      rig.backend.ClearLog();
      rig.Click(2);
      return;
    }
    rig.Click(1);
    if (up == Up::kTableAfterTwoClicks) rig.Click(2);
  };
  for (const Case& c : cases) {
    // The same run on a window that had the new size from the start; its
    // intro was drawn on the empty surface, where a resize clears first.
    Rig reference(c.width, c.height);
    reach(reference, c.up);
    std::vector<std::string> expected = Drawn(reference.backend.Ops());
    if (c.up == Up::kIntro) expected.insert(expected.begin(), "clear rgb(0,0,0)");

    Rig rig;
    reach(rig, c.up);
    const screens::TrickState before = rig.frmMain.State();
    const std::size_t taken = rig.random.Taken();
    rig.backend.ClearLog();
    rig.backend.SetClientSize(c.width, c.height);
    rig.form.RaiseResize(rig.frmMain);

    EXPECT_EQ(Drawn(rig.backend.Ops()), expected) << c.what;
    for (int i = 0; i < 3; ++i) {
      const forms::PictureBox& want = *reference.frmMain.PicSq()[static_cast<size_t>(i)];
      const forms::PictureBox& got = *rig.frmMain.PicSq()[static_cast<size_t>(i)];
      EXPECT_EQ(got.Visible(), want.Visible()) << c.what << ": picture " << i;
      if (!want.Visible()) continue;  // where a hidden one stands is never seen
      EXPECT_EQ(got.Left(), want.Left()) << c.what << ": picture " << i;
      EXPECT_EQ(got.Top(), want.Top()) << c.what << ": picture " << i;
    }
    const screens::TrickState& after = rig.frmMain.State();
    EXPECT_EQ(after.screenState, before.screenState) << c.what;
    EXPECT_EQ(after.clicked, before.clicked) << c.what;
    EXPECT_EQ(after.magicSymbol, before.magicSymbol) << c.what;
    for (int n = 0; n < 100; ++n) {
      EXPECT_EQ(after.symbolTable.At(n / 10, n % 10).number,
                before.symbolTable.At(n / 10, n % 10).number)
          << c.what;
    }
    EXPECT_EQ(rig.random.Taken(), taken) << c.what << ": values taken";
    EXPECT_FALSE(rig.form.Ended()) << c.what;
  }
}

// The marks made before the change still count: the clicks that remain, at
// the pictures' new places, reveal the letter of the same table.
TEST_F(FrmMainTest, TheRoundGoesOnAfterAResize) {
  ReachState(ScreenState::kTable);
  Click(0);
  const std::string magic = frmMain.State().magicSymbol;
  backend.SetClientSize(1920, 1080);
  form.RaiseResize(frmMain);
  EXPECT_EQ(frmMain.PicSq()[2]->Left(), 1920 - 126 - 16);
  Click(2);
  EXPECT_EQ(State(), ScreenState::kTable);
  Click(1);
  ASSERT_EQ(State(), ScreenState::kReveal);
  EXPECT_EQ(frmMain.State().magicSymbol, magic);
  Key(13);
  EXPECT_EQ(State(), ScreenState::kTable);
  EXPECT_EQ(frmMain.State().clicked, (std::array<bool, 3>{}));
}

TEST_F(FrmMainTest, NoResizeIsHandledBeforeLoadOrAfterEscape) {
  form.RaiseResize(frmMain);
  EXPECT_TRUE(backend.Ops().empty());
  Load();
  Key(27);
  backend.ClearLog();
  form.RaiseResize(frmMain);
  EXPECT_TRUE(backend.Ops().empty());
}

TEST_F(FrmMainTest, TheLeastSizeIsTheScreensOwnAndLeavesTheIntroAsItWouldBe) {
  // The recording back end's face: 14 points are 14 px a character.
  const forms::ClientSize least = frmMain.LeastClientSize();
  EXPECT_EQ(least.width, 99 * 14);
  Load();
  EXPECT_EQ(backend.Ops().front().points, 8.25) << "the intro's credit no longer at 8.25 points";
}

// Pictures known by their size: the intro and its redrawing need none of their
// pixels, the first table asks for each once, and every screen is drawn as
// with the pixels at hand from the start.
TEST(FrmMain, PicturesKnownByTheirSizeAreDecodedOnlyForTheFirstTable) {
  Rig atHand;
  forms::RecordingBackend backend(1280, 800);
  forms::Form form(backend);
  testing_support::CountingRandom random(7);
  std::vector<int> made;
  app::FrmMain frmMain(form, random,
                       app::TeleporterSources(assets::kPictureSide, [&made](int index) {
                         made.push_back(index);
                         return Pictures()[static_cast<std::size_t>(index)];
                       }));
  const auto both = [&](const auto& step) {
    step(atHand.form, atHand.frmMain);
    step(form, frmMain);
    const auto described = [](const std::vector<Op>& ops) {
      std::vector<std::string> all;
      for (const Op& op : ops) all.push_back(forms::Describe(op));
      return all;
    };
    EXPECT_EQ(described(backend.Ops()), described(atHand.backend.Ops()));
  };
  both([](forms::Form& f, app::FrmMain& m) { f.RaiseLoad(m); });
  both([](forms::Form& f, app::FrmMain& m) { f.RaiseResize(m); });
  EXPECT_TRUE(made.empty());
  both([](forms::Form& f, app::FrmMain& m) { f.RaiseKeyDown(m, forms::kKeyReturn, 0); });
  EXPECT_EQ(made, (std::vector<int>{0, 1, 2}));
  for (const forms::PictureBox* picture : frmMain.PicSq()) {
    EXPECT_EQ(picture->Width(), assets::kPictureSide);
    EXPECT_EQ(picture->Height(), assets::kPictureSide);
  }
  both([](forms::Form& f, app::FrmMain& m) { f.RaiseKeyDown(m, forms::kKeyReturn, 0); });
  EXPECT_EQ(made.size(), 3u);
}

}  // namespace

// The least window on which the three screens fit, checked against what the
// screens really draw on the recording back end: at that size and above no
// two things a person tells apart meet and nothing is cut; a pixel less wide
// or high, something is.
#include "screens/least_size.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/intro_screen.h"
#include "screens/reveal_screen.h"
#include "screens/table_screen.h"
#include "screens/trick_state.h"
#include "tests/screens/screens_test_support.h"
#include "tests/support/random_doubles.h"

namespace {

using forms::Op;

// A face: each size's character width and line height.
struct Face {
  const char* name;
  double credit[2];  // 8.25 points
  double table[2];   // 14 points
  double lines[2];   // 24 points
  double symbol[2];  // 72 points
  int pictureSide = 126;
};

// What a person tells apart on one screen: each thing drawn, by the block it
// belongs to (a line of the instructions belongs with the others, a cell's
// text with the lattice), and its box [left, right) x [top, bottom).
struct Thing {
  std::string block;
  double left, top, right, bottom;
};

// Two things of different blocks meet when no pixel lies between them.
bool Meet(const Thing& a, const Thing& b) {
  return !(a.right + 1 <= b.left || b.right + 1 <= a.left || a.bottom + 1 <= b.top ||
           b.bottom + 1 <= a.top);
}

class Screens {
 public:
  Screens(const Face& face, double width, double height)
      : backend_(width, height), form_(backend_) {
    backend_.SetMetrics(forms::Form::kDesignFontSize, face.credit[0], face.credit[1]);
    backend_.SetMetrics(14, face.table[0], face.table[1]);
    backend_.SetMetrics(24, face.lines[0], face.lines[1]);
    backend_.SetMetrics(72, face.symbol[0], face.symbol[1]);
    form_.SetDrawWidth(2);
    for (forms::PictureBox*& picture : picSq_) {
      picture = &form_.AddPicture(testing_support::Picture(face.pictureSide));
    }
    pictureSide_ = face.pictureSide;
  }

  forms::Form& Form() { return form_; }
  const screens::PictureArray& PicSq() const { return picSq_; }
  const forms::RecordingBackend& Backend() const { return backend_; }

  // Each screen drawn as the trick draws it, as the things it shows.
  std::vector<std::vector<Thing>> Draw() {
    std::vector<std::vector<Thing>> screens;
    backend_.ClearLog();
    screens::DrawIntro(form_);
    screens.push_back(Things([](const Op& op, int text) {
      return text == 0 ? "credit" : op.kind == Op::Kind::kText ? "intro lines" : "other";
    }));

    form_.Cls();
    backend_.ClearLog();
    testing_support::ScriptedRandom random;
    for (int i = 0; i < 300; ++i) random.PushDraw(0);
    table::SymbolTable symbolTable;
    for (int n = 0; n < 100; ++n) symbolTable.At(n / 10, n % 10) = {n, "W"};
    screens::DrawTable(form_, symbolTable, state_.gridGeometry, picSq_, random);
    screens.push_back(Things([](const Op& op, int text) -> std::string {
      if (op.kind == Op::Kind::kPlacePicture) return "picture " + std::to_string(op.picture);
      return text >= 0 && text < 5 ? "instructions" : "table";
    }));

    backend_.ClearLog();
    state_.magicSymbol = 'w';
    screens::DrawReveal(state_, form_, picSq_);
    screens.push_back(Things([](const Op& op, int) -> std::string {
      if (op.kind == Op::Kind::kRect) return "frame";
      return op.points == 72 ? "letter" : "closing lines";
    }));
    return screens;
  }

  // Where something is cut by the window's edges or meets what it must stay
  // apart from, in words; empty where the screen is whole.
  std::string Faults(const std::vector<Thing>& screen) const {
    const double width = backend_.ClientWidth(), height = backend_.ClientHeight();
    for (const Thing& a : screen) {
      if (a.left < 0 || a.top < 0 || a.right > width || a.bottom > height) {
        return a.block + " cut by the window's edge";
      }
      for (const Thing& b : screen) {
        // The letter stands inside the frame: that is the frame's own design.
        const bool letterInFrame = (a.block == "letter" && b.block == "frame") ||
                                   (a.block == "frame" && b.block == "letter");
        if (a.block < b.block && !letterInFrame && Meet(a, b)) {
          return a.block + " meets " + b.block;
        }
      }
    }
    return "";
  }

 private:
  // The logged operations as things; `blockOf` names the block of an op,
  // given how many texts came before it on this screen.
  template <typename BlockOf>
  std::vector<Thing> Things(BlockOf blockOf) {
    std::vector<Thing> things;
    int texts = 0;
    for (const Op& op : backend_.Ops()) {
      switch (op.kind) {
        case Op::Kind::kText: {
          const forms::TextExtent extent = backend_.MeasureText(op.text, op.points);
          things.push_back({blockOf(op, texts), static_cast<double>(op.x),
                            static_cast<double>(op.y), op.x + extent.width, op.y + extent.height});
          ++texts;
          break;
        }
        case Op::Kind::kRect:
          things.push_back({blockOf(op, -1), static_cast<double>(op.x), static_cast<double>(op.y),
                            static_cast<double>(op.x + op.width),
                            static_cast<double>(op.y + op.height)});
          break;
        case Op::Kind::kPlacePicture:
          if (op.visible) {
            // The last place given counts.
            std::erase_if(things, [&](const Thing& t) {
              return t.block == "picture " + std::to_string(op.picture);
            });
            things.push_back({blockOf(op, -1), static_cast<double>(op.x), static_cast<double>(op.y),
                              static_cast<double>(op.x + pictureSide_),
                              static_cast<double>(op.y + pictureSide_)});
          }
          break;
        case Op::Kind::kClear:
          break;
      }
    }
    return things;
  }

  forms::RecordingBackend backend_;
  forms::Form form_;
  screens::PictureArray picSq_{};
  screens::TrickState state_;
  int pictureSide_ = 0;
};

// The first fault of the three screens on a window of that size.
std::string FaultsAt(const Face& face, double width, double height) {
  Screens screens(face, width, height);
  const std::vector<std::vector<Thing>> drawn = screens.Draw();
  const char* names[] = {"intro", "table", "reveal"};
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    if (const std::string fault = screens.Faults(drawn[i]); !fault.empty()) {
      return std::string(names[i]) + ": " + fault;
    }
  }
  return "";
}

forms::ClientSize LeastOf(const Face& face) {
  Screens screens(face, 1280, 800);
  return screens::LeastSize(screens.Form(), screens.PicSq());
}

// Faces of different proportions, each with the rule that binds it: the
// widest instruction, the side pictures beside the table, the instructions
// above it, the bottom picture below it, the closing lines below the frame.
// clang-format off
const Face kFaces[] = {
    // DejaVu Sans Mono at 96 dpi, hinted: the second instruction (99
    // characters) is the widest thing; the bottom picture sets the height.
    {"Desktop", {7, 13}, {11, 22}, {19, 38}, {58, 113}},
    {"FractionalAdvances", {6.6, 12.8}, {11.24, 21.7}, {19.27, 37.7}, {57.8, 113.1}},
    // A narrow face: the side pictures and the grid set the width.
    {"NarrowFace", {3, 13}, {5, 22}, {8, 38}, {30, 113}},
    // Tall lines: five instructions reach down to the grid.
    {"TallTableLines", {7, 13}, {11, 40}, {19, 38}, {58, 113}},
    // Tall closing lines reach up to the frame.
    {"TallClosingLines", {7, 13}, {11, 22}, {19, 80}, {58, 113}},
    // Larger pictures.
    {"LargePictures", {7, 13}, {11, 22}, {19, 38}, {58, 113}, 300},
};
// clang-format on

class LeastSize : public testing::TestWithParam<Face> {};

TEST_P(LeastSize, EverySizeFromItOnShowsEveryScreenWholeAndAPixelLessDoesNot) {
  const Face& face = GetParam();
  const forms::ClientSize least = LeastOf(face);
  ASSERT_GT(least.width, 0);
  ASSERT_GT(least.height, 0);
  EXPECT_EQ(least.width, static_cast<int>(least.width)) << "whole pixels";
  EXPECT_EQ(least.height, static_cast<int>(least.height)) << "whole pixels";

  // Odd and even sizes (the centring's spare pixel), and far larger ones.
  for (const double dw : {0, 1, 2, 3, 50, 1001}) {
    for (const double dh : {0, 1, 2, 3, 50, 1001}) {
      EXPECT_EQ(FaultsAt(face, least.width + dw, least.height + dh), "")
          << least.width + dw << " x " << least.height + dh;
    }
  }
  EXPECT_NE(FaultsAt(face, least.width - 1, least.height + 1001), "")
      << "a window a pixel narrower still fits: " << least.width << " is not the least width";
  EXPECT_NE(FaultsAt(face, least.width + 1001, least.height - 1), "")
      << "a window a pixel lower still fits: " << least.height << " is not the least height";
}

INSTANTIATE_TEST_SUITE_P(Faces, LeastSize, testing::ValuesIn(kFaces),
                         [](const testing::TestParamInfo<Face>& c) { return c.param.name; });

TEST(LeastSizeOfTheDesktopFace, IsTheWidestInstructionByTheTableAboveTheBottomPicture) {
  // 99 characters of 11 px; ten cells of 11 + 22 + 16 px = 490 with the pen's
  // pixel around them, the instructions' five lines of 22 from 8 down to 118,
  // and the green picture 126 + 16 above the bottom a pixel below the table:
  // 777 - 142 = 635 = HalfRounded(777 - 490) + 490 + 1 + 1.
  const forms::ClientSize least = LeastOf(kFaces[0]);
  EXPECT_EQ(least.width, 1089);
  EXPECT_EQ(least.height, 777);
}

TEST(LeastSizeOfTheDesktopFace, MeasuresWithoutDrawingAndLeavesTheFontAsItWas) {
  Screens screens(kFaces[0], 1280, 800);
  screens.Form().SetFontSize(forms::Form::kDesignFontSize);
  screens::LeastSize(screens.Form(), screens.PicSq());
  EXPECT_TRUE(screens.Backend().Ops().empty());
  EXPECT_EQ(screens.Form().FontSize(), forms::Form::kDesignFontSize);
  EXPECT_GT(screens.Backend().MeasureCount(), 0) << "measured nothing";
}

}  // namespace

// libFuzzer target: frmMain on the recording back end, driven through the
// form's event entry points by an arbitrary sequence of key presses, mouse
// presses and releases, direct picture clicks, window resizes and repeated
// loads. A small model of the trick runs beside it, and after every event the
// drawing log, the generator's count and frmMain's state are checked against
// it. The input format is described in README.md next to this file.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/frm_main.h"
#include "assets/artwork.h"
#include "forms/form.h"
#include "forms/random.h"
#include "forms/recording/recording_backend.h"
#include "screens/intro_screen.h"
#include "screens/reveal_screen.h"
#include "screens/table_screen.h"
#include "screens/trick_state.h"
#include "table/symbol_table.h"
#include "tests/support/counting_random.h"

namespace {

using assets::kPictureSide;
using forms::Op;
using screens::ScreenState;
using testing_support::CountingRandom;

// ---------------------------------------------------------------------------
// Reading the input front to back, so that a corpus file can be written by
// hand; an exhausted input reads as zeros.

class Input {
 public:
  // The bytes are not copied, so the buffer must stay valid as long as this reader.
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  // Past the end the position stays put and zeros come back, so an event cut short by the input's
  // end is still completed.
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::uint16_t U16() {
    // Low byte first: 0x34 0x12 reads as 0x1234. The two reads are separate statements because C++
    // leaves the order of operands around | open.
    const std::uint16_t low = Byte();
    return static_cast<std::uint16_t>(low | (Byte() << 8));
  }
  std::int16_t S16() { return static_cast<std::int16_t>(U16()); }
  std::uint32_t U32() {
    const std::uint32_t low = U16();
    return low | (static_cast<std::uint32_t>(U16()) << 16);
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// ---------------------------------------------------------------------------
// Failures abort with the event that broke the rule, so libFuzzer keeps the
// input.

[[noreturn]] void Broken(const char* rule, int event, const char* file, int line) {
  // File and line come from the macro below and name the check that failed; the event number is
  // counted from 0.
  std::fprintf(stderr, "mindpeek_fuzz: event %d broke a rule: %s (%s:%d)\n", event, rule, file,
               line);
  std::abort();
}

// Uses eventIndex_, so it works only inside members of Run. The do/while makes it one statement
// that is safe under an if without braces.
#define EXPECT(cond, rule)                                      \
  do {                                                          \
    if (!(cond)) Broken(rule, eventIndex_, __FILE__, __LINE__); \
  } while (false)

// Forwards to frmMain and remembers which handlers the form called.
class Recorder final : public forms::FormEvents {
 public:
  // Each handler is noted before it is forwarded. Only calls that come through the form pass here,
  // so a click made directly on frmMain leaves `clicks` empty.
  explicit Recorder(app::FrmMain& target) : target_(target) {}
  void Load() override {
    ++loads;
    target_.Load();
  }
  void KeyDown(std::int16_t keyCode, int shift) override {
    ++keys;
    target_.KeyDown(keyCode, shift);
  }
  void PictureClick(std::int16_t index) override {
    clicks.push_back(index);
    target_.PictureClick(index);
  }
  // Called before each event, so the counts describe that event alone.
  void Reset() {
    loads = keys = 0;
    clicks.clear();
  }

  int loads = 0;
  int keys = 0;
  std::vector<std::int16_t> clicks;

 private:
  app::FrmMain& target_;
};

// ---------------------------------------------------------------------------
// What the log of one event shows.

bool IsLetter(std::string_view s) {
  // Compares with ASCII ranges, so the locale plays no part and a byte of a longer UTF-8 character
  // is not a letter.
  return s.size() == 1 && ((s[0] >= 'a' && s[0] <= 'z') || (s[0] >= 'A' && s[0] <= 'Z'));
}
bool IsTwoDigits(std::string_view s) {
  return s.size() == 2 && s[0] >= '0' && s[0] <= '9' && s[1] >= '0' && s[1] <= '9';
}

// True as soon as one drawn text equals one of the given lines in full; a line drawn in pieces or
// with additions does not count.
template <std::size_t N>
bool AnyTextOf(const std::vector<Op>& ops, const std::array<std::string_view, N>& texts) {
  for (const Op& op : ops) {
    if (op.kind != Op::Kind::kText) continue;
    for (std::string_view t : texts) {
      if (op.text == t) return true;
    }
  }
  return false;
}

// One of the intro's lines or the credit line is enough. The credit line is a single text, so it
// is wrapped in an array of one.
bool DrawsIntro(const std::vector<Op>& ops) {
  return AnyTextOf(ops, screens::kIntroLines) ||
         AnyTextOf(ops, std::array<std::string_view, 1>{screens::kCreditLine});
}
bool DrawsReveal(const std::vector<Op>& ops) {
  return AnyTextOf(ops, screens::kClosingLines);
}
bool DrawsInstructions(const std::vector<Op>& ops) {
  return AnyTextOf(ops, screens::kInstructions);
}

// Numbers a permutation of 0..99; the twelve multiples of 9 carry the magic
// letter; no other cell carries it in either case.
bool TableHolds(const table::SymbolTable& t, const std::string& magic) {
  // Checked first because magic[0] is read and turned into its capital below; an empty or longer
  // string fails here.
  if (magic.size() != 1 || magic[0] < 'a' || magic[0] > 'z') return false;
  const char upper = static_cast<char>(magic[0] - 'a' + 'A');
  std::array<bool, 100> seen{};
  int magicCells = 0;
  for (int c = 0; c < table::kSide; ++c) {
    for (int r = 0; r < table::kSide; ++r) {
      const table::Cell& cell = t.At(c, r);
      // The range is tested before the number is used as an index, and a number seen before fails
      // the table.
      if (cell.number < 0 || cell.number > 99 || seen[static_cast<std::size_t>(cell.number)]) {
        return false;
      }
      seen[static_cast<std::size_t>(cell.number)] = true;
      if (!IsLetter(cell.symbol)) return false;
      // Either case counts as carrying the letter, so with magic "k" a "K" on 19 fails the next
      // check. On a multiple of 9 the check after that accepts only the lower-case form.
      const bool carriesMagic = cell.symbol[0] == magic[0] || cell.symbol[0] == upper;
      if ((cell.number % 9 == 0) != carriesMagic) return false;
      if (cell.number % 9 == 0 && cell.symbol != magic) return false;
      magicCells += carriesMagic ? 1 : 0;
    }
  }
  // 0, 9, 18 and so on up to 99 are twelve numbers.
  return magicCells == 12;
}

// The cells drawn, in drawing order, are the table's: number then letter of
// each cell, column by column, both in one light colour.
bool CellsDrawnAre(const std::vector<Op>& ops, const table::SymbolTable& t) {
  // Points into the log, so the log must not change while this list is in use.
  std::vector<const Op*> cells;
  for (const Op& op : ops) {
    // Cells are known only by the shape of their text. Another text of one letter or two digits in
    // the same event would be counted as a cell and fail the size check.
    if (op.kind == Op::Kind::kText && (IsTwoDigits(op.text) || IsLetter(op.text))) {
      cells.push_back(&op);
    }
  }
  // With the count exact, the loops below can take two entries per cell without running off the
  // end.
  if (cells.size() != 2 * table::kSide * table::kSide) return false;
  std::size_t k = 0;
  for (int c = 0; c < table::kSide; ++c) {
    for (int r = 0; r < table::kSide; ++r) {
      const table::Cell& cell = t.At(c, r);
      const Op& number = *cells[k++];
      const Op& letter = *cells[k++];
      char digits[4];
      // Single-digit numbers are drawn with a leading zero: 7 is "07".
      std::snprintf(digits, sizeof digits, "%02d", static_cast<int>(cell.number));
      if (number.text != digits || letter.text != cell.symbol) return false;
      if (!(number.color == letter.color)) return false;
      // Light means at least 225 in every channel; the letter need not be tested, as its colour
      // was just found equal.
      if (number.color.r < 225 || number.color.g < 225 || number.color.b < 225) return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// The model: what the screen shows and what has been marked, and where the
// pictures are as the log placed them.

struct PictureModel {
  int left = 0;
  int top = 0;
  bool visible = false;
  // The right and bottom edges lie outside, so pictures placed side by side share no point.
  bool Contains(double x, double y) const {
    return x >= left && x < left + kPictureSide && y >= top && y < top + kPictureSide;
  }
};

// The expected state, moved on by the checks in Run and then compared with frmMain's own. Only the
// pictures' places are taken from the drawing log.
struct Model {
  bool loaded = false;
  bool ended = false;
  bool pastIntro = false;
  ScreenState state = ScreenState::kIntro;
  std::array<bool, 3> marks{};
  std::array<PictureModel, 3> pictures{};
  // The picture under the last press, or -1 for none.
  int pressed = -1;

  int PictureAt(double x, double y) const {
    // Searched from the highest index down, so where shown pictures overlap the later one gets the
    // mouse.
    for (int i = 2; i >= 0; --i) {
      const PictureModel& p = pictures[static_cast<std::size_t>(i)];
      if (p.visible && p.Contains(x, y)) return i;
    }
    return -1;
  }
  void Follow(const std::vector<Op>& ops) {
    // Goes through the log in order, so the last placement of a picture in an event is the one
    // that stays.
    for (const Op& op : ops) {
      if (op.kind != Op::Kind::kPlacePicture) continue;
      // at() throws on an unknown picture number, and a negative one becomes a huge index, so both
      // end the run as a failure.
      PictureModel& p = pictures.at(static_cast<std::size_t>(op.picture));
      p.left = op.x;
      p.top = op.y;
      p.visible = op.visible;
    }
  }
  bool AllPicturesVisible(bool visible) const {
    for (const PictureModel& p : pictures) {
      if (p.visible != visible) return false;
    }
    return true;
  }
};

// Figures for the report; printed at exit when MINDPEEK_FUZZ_STATS is set.
struct Stats {
  long inputs = 0;
  long events = 0;
  long keys = 0;
  long tables = 0;
  long reveals = 0;
  long clicksDelivered = 0;
  long clicksRefused = 0;
  long directOutOfRange = 0;
  bool reachedIntro = false;
  bool reachedTable = false;
  bool reachedReveal = false;
  bool reachedEnd = false;
  // Runs when the program exits normally; after an abort no figures are printed.
  ~Stats() {
    if (!std::getenv("MINDPEEK_FUZZ_STATS")) return;
    std::fprintf(stderr,
                 "mindpeek_fuzz: %ld inputs, %ld events (%ld key presses, %ld tables, %ld "
                 "reveals, %ld clicks delivered, %ld presses refused, %ld out-of-range clicks)\n",
                 inputs, events, keys, tables, reveals, clicksDelivered, clicksRefused,
                 directOutOfRange);
    std::fprintf(stderr, "mindpeek_fuzz: reached:%s%s%s%s\n", reachedIntro ? " intro" : "",
                 reachedTable ? " table" : "", reachedReveal ? " reveal" : "",
                 reachedEnd ? " ended" : "");
  }
};
Stats stats;

// Teleporter-sized pictures; their pixels do not matter here.
const std::array<forms::Image, screens::kTeleporters>& Pictures() {
  // Made on the first call and then shared by all runs, so the pixels are not built anew for each
  // input.
  static const auto pictures = [] {
    std::array<forms::Image, screens::kTeleporters> made;
    for (forms::Image& p : made) {
      p = forms::Image{kPictureSide, kPictureSide,
                       std::vector<std::uint32_t>(kPictureSide * kPictureSide, 0xFF040204u)};
    }
    return made;
  }();
  return pictures;
}

// ---------------------------------------------------------------------------
// One run.

class Run {
 public:
  // Members are initialised in the order they are declared, which fixes the input's layout: two
  // 16-bit window sides, then a 32-bit seed. Eight metric bytes follow in the body, 16 bytes in
  // all. Moving a member or a read changes the meaning of existing corpus files.
  explicit Run(Input& in)
      : in_(in),
        backend_(NewBackend(in)),
        random_(in.U32()),
        form_(backend_),
        frmMain_(form_, random_, Pictures()),
        recorder_(frmMain_) {
    for (double points : {forms::Form::kDesignFontSize, screens::kTableFontSize,
                          screens::kIntroFontSize, screens::kSymbolFontSize}) {
      // Widths run from 0 to 63.75 and the second measure from 0 to 127.5, so text of no size is
      // covered too.
      const double width = in_.Byte() / 4.0;
      backend_.SetMetrics(points, width, in_.Byte() / 2.0);
    }
  }

  // Each Next reads at least one byte, so the loop ends even when an event is skipped. The limit
  // is tested only between calls, and one call can raise four key events, so the count can pass
  // 4096 slightly.
  void Go() {
    // The runtime raises Load first; everything after it comes from the input.
    Event([&] { form_.RaiseLoad(recorder_); }, Kind::kLoad);
    while (!in_.Empty() && eventIndex_ < 4096) Next();
  }

 private:
  // A window side from 0 to 4000 pixels.
  static double Size(Input& in) { return in.U16() % 4001; }
  static forms::RecordingBackend NewBackend(Input& in) {
    // Read in its own statement so that the width comes first; the order in which arguments are
    // evaluated is not something to rely on.
    const double width = Size(in);
    return forms::RecordingBackend(width, Size(in));
  }
  // Any position a mouse event can carry, and fractions of a pixel.
  double Coordinate() {
    // A signed whole part plus a fraction of 256ths: -3 and 128 give -2.5.
    const double whole = in_.S16();
    return whole + in_.Byte() / 256.0;
  }

  enum class Kind { kLoad, kKey, kMouseDown, kMouseUp, kDirectClick, kResize };

  void Next() {
    // The remainder picks the event, so 1, 10 and 19 all mean Enter. Remainder 8 has no case and
    // falls to the default, Escape.
    switch (in_.Byte() % 9) {
      case 0: {  // any key, any modifiers, held for a few repeats
        const auto code = static_cast<std::int16_t>(in_.Byte());
        const int shift = in_.Byte();
        // One to four presses, each a complete event with its own checks.
        for (int n = 1 + in_.Byte() % 4; n > 0; --n) Key(code, shift);
        break;
      }
      case 1: {  // Enter, the key that moves the trick on
        const int shift = in_.Byte();
        // The first press may build a table; the repeats then arrive on the table screen and must
        // be ignored.
        for (int n = 1 + in_.Byte() % 4; n > 0; --n) Key(forms::kKeyReturn, shift);
        break;
      }
      case 2: {  // press and release inside a picture's place, shown or not
        // The place is where the log last put the picture. On a hidden picture the same press and
        // release must be refused.
        const PictureModel& p = model_.pictures[in_.Byte() % 3];
        const double x = p.left + in_.Byte() % kPictureSide;
        const double y = p.top + in_.Byte() % kPictureSide;
        MouseDown(x, y);
        MouseUp(x, y);
        break;
      }
      case 3: {
        // x is read before the call so that it comes ahead of y in the input.
        const double x = Coordinate();
        MouseDown(x, Coordinate());
        break;
      }
      case 4: {
        const double x = Coordinate();
        MouseUp(x, Coordinate());
        break;
      }
      case 5:
        DirectClick(in_.S16());
        break;
      case 6: {
        const double width = Size(in_);
        const double height = Size(in_);
        Event([&] { backend_.SetClientSize(width, height); }, Kind::kResize);
        break;
      }
      case 7:
        // The run has already been loaded by Go, so the form has to swallow this one.
        Event([&] { form_.RaiseLoad(recorder_); }, Kind::kLoad);
        break;
      default:
        Key(forms::kKeyEscape, in_.Byte());
        break;
    }
  }

  void Key(std::int16_t code, int shift) {
    Event([&] { form_.RaiseKeyDown(recorder_, code, shift); }, Kind::kKey, code);
  }
  void MouseDown(double x, double y) {
    Event([&] { form_.RaiseMouseDown(x, y); }, Kind::kMouseDown, 0, x, y);
  }
  void MouseUp(double x, double y) {
    Event([&] { form_.RaiseMouseUp(recorder_, x, y); }, Kind::kMouseUp, 0, x, y);
  }
  // The runtime raises Click only for a shown picture; a call for any other
  // index must leave everything as it was, and one for a hidden picture is
  // something the runtime never does, so it is not made.
  void DirectClick(std::int16_t index) {
    const bool inRange = index >= 0 && index < 3;
    // The range is tested first because the index is used on the array; an index outside it goes
    // on to be delivered.
    if (inRange && !model_.pictures[static_cast<std::size_t>(index)].visible) return;
    // The call goes to frmMain directly, so the form cannot hold it back after Escape.
    if (model_.ended) return;
    Event([&] { frmMain_.PictureClick(index); }, Kind::kDirectClick, index);
  }

  // Delivers one event and checks what it did. Log and recorder are cleared first and a new table
  // is worked out ahead. After delivery the result is judged against the model as it stood before
  // the event; then the model moves on and is compared with frmMain's state. `deliver` must run
  // exactly once.
  template <typename F>
  void Event(F deliver, Kind kind, std::int16_t code = 0, double x = 0, double y = 0) {
    ++stats.events;
    backend_.ClearLog();
    recorder_.Reset();
    const std::size_t takenBefore = random_.Taken();

    // What a new table would be, from a copy of the generator as it stands.
    table::SymbolTable expectedTable;
    std::string expectedMagic;
    std::size_t buildTakes = 0;
    // Worked out for each Enter, but used only when the model expects a new table.
    if (kind == Kind::kKey && code == forms::kKeyReturn) {
      // A copy, so looking ahead takes nothing from the generator frmMain uses. Its count is
      // copied along, hence the subtraction below.
      CountingRandom lookahead = random_;
      table::BuildTable(expectedTable, expectedMagic, lookahead);
      buildTakes = lookahead.Taken() - takenBefore;
    }

    deliver();
    // A reference to the live log: nothing may clear it before the checks are done.
    const std::vector<Op>& ops = backend_.Ops();
    const std::size_t taken = random_.Taken() - takenBefore;
    const screens::TrickState& s = frmMain_.State();

    // Once a table has been drawn, no event's log may hold an intro text.
    EXPECT(!model_.pastIntro || !DrawsIntro(ops),
           "the intro is drawn once, before the first Enter");
    // Comes before the switch, so it holds for each kind of event, loads and resizes included. The
    // event is still counted.
    if (model_.ended) {
      EXPECT(recorder_.loads == 0 && recorder_.keys == 0 && recorder_.clicks.empty(),
             "no handler runs after Escape");
      EXPECT(ops.empty() && taken == 0, "nothing happens after Escape");
      ++eventIndex_;
      return;
    }

    switch (kind) {
      case Kind::kLoad:
        if (model_.loaded) {
          EXPECT(recorder_.loads == 0 && ops.empty(), "Load is raised once");
        } else {
          // Seeding is counted over the whole run, so it has to happen in this Load and no sooner.
          EXPECT(recorder_.loads == 1 && random_.Randomized() == 1, "Load seeds once");
          EXPECT(backend_.Shown() && DrawsIntro(ops) && !DrawsReveal(ops),
                 "Load shows the window and the intro");
          EXPECT(taken == 0, "the intro takes no value");
          model_.loaded = true;
          stats.reachedIntro = true;
        }
        break;
      case Kind::kKey:
        ++stats.keys;
        EXPECT(recorder_.keys == 1, "every key press reaches KeyDown");
        if (code == forms::kKeyEscape) {
          EXPECT(form_.Ended(), "Escape ends the run");
          EXPECT(ops.empty() && taken == 0, "Escape draws nothing");
          // Set after the checks, so the Escape that ends the run is judged as a key press and
          // only later events take the early return.
          model_.ended = true;
          stats.reachedEnd = true;
        } else if (code == forms::kKeyReturn && model_.state != ScreenState::kTable) {
          // Enter starts a table from the intro and from the reveal alike; on the table screen it
          // falls to the branch below.
          NewTable(ops, taken, buildTakes, expectedTable, expectedMagic);
        } else {
          EXPECT(ops.empty(), "an ignored key draws nothing");
          EXPECT(taken == 0, "an ignored key takes no value");
        }
        break;
      case Kind::kMouseDown:
        EXPECT(recorder_.clicks.empty() && ops.empty() && taken == 0, "a press alone does nothing");
        // A press beside the pictures stores -1, and a second press replaces the first.
        model_.pressed = model_.PictureAt(x, y);
        break;
      case Kind::kMouseUp: {
        const int pressed = model_.pressed;
        // A release uses up the press whatever comes of it, so a second release without a new
        // press is refused.
        model_.pressed = -1;
        // Press and release must find the same picture: pressing on 1 and letting go on 2 is no
        // click. Visibility counts at both moments.
        const bool reaches = pressed >= 0 && model_.PictureAt(x, y) == pressed;
        if (!reaches) {
          ++stats.clicksRefused;
          EXPECT(recorder_.clicks.empty(),
                 "a click reaches only a shown picture pressed and released");
          EXPECT(ops.empty() && taken == 0, "a refused click does nothing");
          break;
        }
        EXPECT(recorder_.clicks.size() == 1 && recorder_.clicks[0] == pressed,
               "a press and release on a shown picture is its click");
        ++stats.clicksDelivered;
        Click(pressed, ops, taken);
        break;
      }
      case Kind::kDirectClick:
        if (code < 0 || code > 2) {
          ++stats.directOutOfRange;
          EXPECT(ops.empty() && taken == 0, "a click with an unknown index does nothing");
        } else {
          // DirectClick has dropped hidden pictures, so the rules of a real click apply here.
          Click(code, ops, taken);
        }
        break;
      case Kind::kResize:
        EXPECT(ops.empty() && taken == 0, "a new size redraws nothing");
        break;
    }

    // Has to come after the switch: the click that completes the marks also hides the pictures,
    // and with their new state PictureAt would call it a miss.
    model_.Follow(ops);
    // NewTable and Click have already moved the model on, so this compares the states after the
    // event.
    EXPECT(s.screenState == model_.state, "the screen state follows the keys and clicks");
    EXPECT(s.clicked == model_.marks, "the marks follow the clicks");
    EXPECT(model_.AllPicturesVisible(model_.state == ScreenState::kTable),
           "the pictures are shown on the table screen only");
    ++eventIndex_;
  }

  // Checks an Enter that must give a new table, then sets the model to a fresh table screen.
  void NewTable(const std::vector<Op>& ops, std::size_t taken, std::size_t buildTakes,
                const table::SymbolTable& expectedTable, const std::string& expectedMagic) {
    const screens::TrickState& s = frmMain_.State();
    EXPECT(!ops.empty() && ops.front().kind == Op::Kind::kClear,
           "a new table starts on a clear window");
    // Tests the rules of the trick on their own; the lookahead alone would agree with a BuildTable
    // that breaks them.
    EXPECT(TableHolds(s.symbolTable, s.magicSymbol), "every table keeps the trick's invariants");
    EXPECT(s.magicSymbol == expectedMagic, "the table is built from the generator's next values");
    // buildTakes was measured on the copy. If BuildTable took 310 values there, the whole event
    // must have taken 610.
    EXPECT(buildTakes >= 297 && taken == buildTakes + 300,
           "DrawTable takes exactly 300 values after BuildTable's");
    // Compared with the table from the lookahead, not frmMain's own, so the drawing cannot pass by
    // agreeing with a wrong state.
    EXPECT(CellsDrawnAre(ops, expectedTable), "the table drawn is the table built");
    EXPECT(DrawsInstructions(ops) && !DrawsReveal(ops), "Enter draws the table screen only");
    model_.state = ScreenState::kTable;
    // `pressed` is left alone, so a button held down across Enter can still complete its click.
    model_.marks = {false, false, false};
    model_.pastIntro = true;
    ++stats.tables;
    stats.reachedTable = true;
  }

  // Shared by mouse clicks and direct ones. Clicking a picture already marked changes nothing and
  // must draw nothing.
  void Click(int index, const std::vector<Op>& ops, std::size_t taken) {
    // Taken before the mark is set, to tell the click that completes the three from one that comes
    // later.
    const bool wasComplete = model_.marks[0] && model_.marks[1] && model_.marks[2];
    model_.marks[static_cast<std::size_t>(index)] = true;
    const bool complete = model_.marks[0] && model_.marks[1] && model_.marks[2];
    EXPECT(taken == 0, "a click takes no value");
    if (!complete) {
      EXPECT(ops.empty(), "a click that leaves a mark missing draws nothing");
      return;
    }
    // The marks stay complete until the next table, and the pictures are hidden for that time, so
    // neither the mouse nor DirectClick can bring a further click.
    EXPECT(!wasComplete, "no click arrives once the three are marked");
    EXPECT(DrawsReveal(ops), "the click that completes the marks reveals");
    bool symbolShown = false;
    for (const Op& op : ops) {
      // The font size is part of the test, so the same letter drawn at another size does not count
      // as the reveal's symbol.
      symbolShown |= op.kind == Op::Kind::kText && op.text == frmMain_.State().magicSymbol &&
                     op.points == screens::kSymbolFontSize;
    }
    EXPECT(symbolShown, "the reveal shows the magic symbol");
    model_.state = ScreenState::kReveal;
    ++stats.reveals;
    stats.reachedReveal = true;
  }

  Input& in_;
  forms::RecordingBackend backend_;
  CountingRandom random_;
  forms::Form form_;
  app::FrmMain frmMain_;
  Recorder recorder_;
  Model model_;
  int eventIndex_ = 0;
};

}  // namespace

// Called many times in one process. Each call builds its own Run, so only the statistics and the
// shared pictures last from one input to the next.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ++stats.inputs;
  Input in(data, size);
  Run run(in);
  run.Go();
  return 0;
}

// The SDL back end's inputs on a real X server: whatever SDL does to its own
// queue (it folds exposes, size changes and moves into the last of them), the
// keys behind them reach the loop, and so does a key that another thread
// hands SDL while the loop waits.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "forms/form.h"
#include "forms/sdl/inputs.h"
#include "tests/support/deadline.h"
#include "tests/support/printing.h"
#include "tests/support/proc.h"
#include "tests/support/session.h"
#include "tests/support/storms.h"

namespace {

// Rows of the tables print by their names.
using testing_support::PrintTo;

using forms::sdl::Inputs;
using namespace std::chrono_literals;

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// Ends the test program when the loop does not come back: a lost wake-up
// waits for good.
class Deadline {
 public:
  explicit Deadline(std::chrono::seconds limit)
      : watcher_([this, limit] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!done_.wait_for(lock, limit, [this] { return over_; })) {
            std::fprintf(stderr, "the loop never came back from its wait: a wake-up was lost\n");
            std::_Exit(1);
          }
        }) {}
  ~Deadline() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      over_ = true;
    }
    done_.notify_one();
    watcher_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool over_ = false;
  std::thread watcher_;
};

// A window of another client over ours, mapped and taken away: one expose.
void CoverAndUncover(Display* x) {
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  const Window cover = XCreateWindow(x, DefaultRootWindow(x), 10, 10, 100, 100, 0, CopyFromParent,
                                     InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
  XMapRaised(x, cover);
  XUnmapWindow(x, cover);
  XDestroyWindow(x, cover);
}

class SdlInputsTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new e2e::XServer(e2e::ServerOptions{.width = kWidth, .height = kHeight});
    setenv("DISPLAY", server_->Name().c_str(), 1);
    if (const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS"); !bus || !*bus) {
      setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    }
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  }
  static void TearDownTestSuite() {
    SDL_Quit();
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    window_ = SDL_CreateWindow("inputs", 0, 0, kWidth, kHeight, SDL_WINDOW_BORDERLESS);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    // Mapped, with the keyboard, before the inputs start: what came so far
    // is taken over and read first.
    Display* x = Other();
    ASSERT_TRUE(e2e::PollUntil(
        [&] {
          SDL_PumpEvents();
          return (xWindow_ = e2e::FindViewable(x, "inputs")) != 0;
        },
        5s, 0ms))
        << "the window was never mapped";
    XSetInputFocus(x, xWindow_, RevertToPointerRoot, CurrentTime);
    XSync(x, False);
    SDL_PumpEvents();
    inputs_ = std::make_unique<Inputs>(window_);
  }
  void TearDown() override {
    inputs_.reset();
    SDL_DestroyWindow(window_);
  }

  // The other client on the display: the test's own connection.
  static Display* Other() { return server_->Connection(); }

  static void Press(KeySym key) { e2e::SendKeys(Other(), key, 1); }

  // The key codes read until Escape, with nothing else read but what may
  // come of the disturbances.
  std::vector<int> KeysUntilEscape() {
    const Deadline deadline(10s);
    std::vector<int> keys;
    while (keys.empty() || keys.back() != forms::kKeyEscape) {
      const Inputs::Input input = inputs_->Next();
      if (input.kind == Inputs::Kind::kKey) keys.push_back(input.key);
      EXPECT_NE(input.kind, Inputs::Kind::kQuit);
      if (input.kind == Inputs::Kind::kQuit) break;
    }
    return keys;
  }

  static e2e::XServer* server_;
  SDL_Window* window_ = nullptr;
  Window xWindow_ = 0;
  std::unique_ptr<Inputs> inputs_;
};

e2e::XServer* SdlInputsTest::server_ = nullptr;

// Disturbances that SDL folds into their last, sent back to back ahead of
// Enter and Escape, all of it with the X server before the loop first waits.
struct FoldedCase {
  const char* name;
  std::function<void(Display*, Window)> disturb;
};

class Folded : public SdlInputsTest, public testing::WithParamInterface<FoldedCase> {};

TEST_P(Folded, EnterAndEscapeBehindThemAreRead) {
  GetParam().disturb(Other(), xWindow_);
  Press(XK_Return);
  Press(XK_Escape);
  XSync(Other(), False);
  EXPECT_EQ(KeysUntilEscape(), (std::vector<int>{forms::kKeyReturn, forms::kKeyEscape}));
}

INSTANTIATE_TEST_SUITE_P(Inputs, Folded,
                         testing::Values(FoldedCase{"TwoExposes",
                                                    [](Display* x, Window) {
                                                      for (int i = 0; i < 2; ++i)
                                                        CoverAndUncover(x);
                                                    }},
                                         FoldedCase{"FiveExposes",
                                                    [](Display* x, Window) {
                                                      for (int i = 0; i < 5; ++i)
                                                        CoverAndUncover(x);
                                                    }},
                                         FoldedCase{"SizeChanges",
                                                    [](Display* x, Window w) {
                                                      for (const int width : {600, 560, kWidth}) {
                                                        XResizeWindow(x, w,
                                                                      static_cast<unsigned>(width),
                                                                      kHeight);
                                                      }
                                                    }},
                                         FoldedCase{"Moves",
                                                    [](Display* x, Window w) {
                                                      for (const int left : {5, 9, 0})
                                                        XMoveWindow(x, w, left, 0);
                                                    }},
                                         FoldedCase{"ExposesSizeChangesAndMoves",
                                                    [](Display* x, Window w) {
                                                      CoverAndUncover(x);
                                                      XMoveResizeWindow(x, w, 3, 0, 600, kHeight);
                                                      CoverAndUncover(x);
                                                      XMoveResizeWindow(x, w, 0, 0, kWidth,
                                                                        kHeight);
                                                      CoverAndUncover(x);
                                                    }}),
                         testing_support::CaseName());

// A thousand exposes back to back, all with the X server before the loop
// reads any: the loop reads them as one (it sends the whole window for an
// expose), and the Escape behind them next.
TEST_F(SdlInputsTest, ExposesBackToBackAreReadAsOne) {
  for (int i = 0; i < 1000; ++i) CoverAndUncover(Other());
  Press(XK_Escape);
  XSync(Other(), False);
  int exposes = 0;
  for (;;) {
    const Inputs::Input input = inputs_->Next();
    if (input.kind == Inputs::Kind::kExposed) ++exposes;
    if (input.kind == Inputs::Kind::kKey || input.kind == Inputs::Kind::kQuit) {
      EXPECT_EQ(input.key, forms::kKeyEscape);
      break;
    }
  }
  EXPECT_GE(exposes, 1);
  EXPECT_LE(exposes, 3) << "exposes read one by one";
}

// The state of thread `tid` of this process, as the kernel tells it: 'S'
// while it sleeps in a wait.
char ThreadState(pid_t tid) {
  return e2e::State(getpid(), tid);
}

SDL_Event KeyDown(SDL_Keycode key) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.keysym.sym = key;
  return event;
}

// Keys that another thread hands SDL while the loop waits, with SDL's queue
// emptied in between: whatever woke the loop is gone from it, and Escape
// still reaches the loop.
TEST_F(SdlInputsTest, KeysFromAnotherThreadWhileTheQueueIsEmptiedUnderTheLoop) {
  const pid_t loop = static_cast<pid_t>(syscall(SYS_gettid));
  std::atomic<bool> sent{false};
  std::thread other([&] {
    const auto asleep = [&] {
      for (int i = 0; i < 100000 && ThreadState(loop) != 'S'; ++i) std::this_thread::yield();
    };
    asleep();
    SDL_Event enter = KeyDown(SDLK_RETURN);
    SDL_PushEvent(&enter);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    asleep();
    SDL_Event escape = KeyDown(SDLK_ESCAPE);
    SDL_PushEvent(&escape);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    sent = true;
  });
  const std::vector<int> keys = KeysUntilEscape();
  other.join();
  EXPECT_TRUE(sent);
  EXPECT_EQ(keys, (std::vector<int>{forms::kKeyReturn, forms::kKeyEscape}));
}

}  // namespace

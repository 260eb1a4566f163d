// The Wayland window on a compositor whose output changes size under it
// (sway nested in a private Xvfb, its output's mode changed through its IPC
// after the first screen): the form hears of it once, through Resize, when
// its client size is already the new one.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "forms/form.h"
#include "forms/wayland/wayland_backend.h"
#include "tests/support/real_desktops.h"
#include "tests/support/x_server.h"

namespace {

struct Size {
  double width;
  double height;
  friend bool operator==(const Size&, const Size&) = default;
};

void PrintTo(const Size& s, std::ostream* out) {
  *out << s.width << " x " << s.height;
}

// Shows the window, draws a little, and asks sway for the new mode; then
// notes each Resize with the client size it finds, and ends.
class Spy final : public forms::FormEvents {
 public:
  Spy(forms::Form& form, std::string modeCommand) : form_(form), command_(std::move(modeCommand)) {}
  void Load() override {
    form_.Show();
    shown = Size{form_.ScaleWidth(), form_.ScaleHeight()};
    form_.Line(10, 10, 200, 10);
    asked = std::system(command_.c_str()) == 0;
  }
  void KeyDown(std::int16_t, int) override {}
  void PictureClick(std::int16_t) override {}
  void Resize() override {
    resized.push_back(Size{form_.ScaleWidth(), form_.ScaleHeight()});
    form_.End();
  }

  Size shown{};
  bool asked = false;
  std::vector<Size> resized;

 private:
  forms::Form& form_;
  std::string command_;
};

TEST(WaylandWindow, ANewOutputSizeIsTheFormsOnceResizeIsRaised) {
  e2e::XServer server(e2e::ServerOptions{.width = e2e::kWidth, .height = e2e::kHeight});
  e2e::RealDesktop desktop(server, e2e::Kind::kSway, e2e::Route::kWayland, 1, "/bin/true");
  const std::string socket =
      (desktop.RuntimeDir() / desktop.SessionVariable("WAYLAND_DISPLAY")).string();
  setenv("WAYLAND_DISPLAY", socket.c_str(), 1);
  auto window = forms::wayland::WaylandBackend::Connect({.caption = "resize", .appId = "resize"});
  unsetenv("WAYLAND_DISPLAY");
  ASSERT_NE(window, nullptr) << "no compositor at " << socket;
  forms::Form form(*window);
  Spy spy(form, "swaymsg -s '" + desktop.SessionVariable("SWAYSOCK") +
                    "' output X11-1 resolution 1024x600 >/dev/null");

  // Should no Resize come, the loop is ended after a while as a desktop
  // ends it, and the test tells so.
  std::mutex mutex;
  std::condition_variable done;
  bool ended = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(mutex);
    if (!done.wait_for(lock, std::chrono::seconds(10), [&] { return ended; })) {
      std::raise(SIGTERM);
    }
  });
  const int status = window->Run(form, spy);
  {
    const std::lock_guard<std::mutex> lock(mutex);
    ended = true;
  }
  done.notify_one();
  watchdog.join();

  EXPECT_EQ(status, 0);
  EXPECT_EQ(spy.shown, (Size{e2e::kWidth, e2e::kHeight}));
  ASSERT_TRUE(spy.asked) << "swaymsg failed";
  ASSERT_EQ(spy.resized.size(), 1u) << "no Resize within ten seconds of the new mode";
  EXPECT_EQ(spy.resized[0], (Size{1024, 600}));
}

}  // namespace

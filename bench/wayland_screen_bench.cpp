// The screen changes of a trick on the Wayland window, on sway nested in an
// Xvfb of the benchmark's own (1920 x 1080 unless WIDTHxHEIGHT is given),
// against a full frame of the same output: the whole canvas filled, copied
// into a buffer and committed with all of it damaged. Each change is its
// handler, the present and the compositor's taking of it (a round trip, as
// an X server's reply ends a present under X11). Medians of the repetitions.
//
//   build/bench/wayland_screen_bench [WIDTHxHEIGHT] [REPETITIONS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/frm_main.h"
#include "assets/assets.h"
#include "forms/form.h"
#include "forms/random.h"
#include "forms/wayland/wayland_backend.h"
#include "screens/teleporters.h"
#include "tests/support/real_desktops.h"
#include "tests/support/x_server.h"

namespace {

using Clock = std::chrono::steady_clock;
using screens::ScreenState;

// The program as main() builds it, on the Wayland window, loaded and shown.
struct Program {
  explicit Program(std::unique_ptr<forms::wayland::WaylandBackend> made)
      : backend(std::move(made)),
        form(*backend),
        frmMain(form, random, assets::TeleporterPictures()) {
    form.RaiseLoad(frmMain);
    Show();
  }
  void Show() {
    backend->Present();
    backend->Sync();
  }
  void Enter() {
    form.RaiseKeyDown(frmMain, forms::kKeyReturn, 0);
    Show();
  }
  void Click(int picture) {
    frmMain.PictureClick(static_cast<std::int16_t>(picture));
    Show();
  }
  void Intro() {
    for (forms::PictureBox* picture : frmMain.PicSq()) picture->SetVisible(false);
    form.Cls();
    frmMain.Load();
    Show();
  }
  ScreenState State() const { return frmMain.State().screenState; }

  std::unique_ptr<forms::wayland::WaylandBackend> backend;
  forms::Form form;
  forms::ClockRandom random;
  app::FrmMain frmMain;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Milliseconds of `timed` (median of `runs`), each after `untimed`.
double TimeOf(int runs, const std::function<void()>& untimed, const std::function<void()>& timed) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    untimed();
    const auto start = Clock::now();
    timed();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return Median(ms);
}

}  // namespace

int main(int argc, char** argv) {
  int width = 1920, height = 1080;
  if (argc > 1 && std::sscanf(argv[1], "%dx%d", &width, &height) != 2) {
    std::fprintf(stderr, "usage: %s [WIDTHxHEIGHT] [REPETITIONS]\n", argv[0]);
    return 2;
  }
  const int runs = argc > 2 ? std::atoi(argv[2]) : 50;
  e2e::XServer server(e2e::ServerOptions{.width = width, .height = height});
  e2e::RealDesktop desktop(server, e2e::Kind::kSway, e2e::Route::kWayland, 1, "/bin/true",
                           e2e::Output{width, height, 1});
  server.MovePointer(width - 1, height - 1);
  const std::string socket =
      (desktop.RuntimeDir() / desktop.SessionVariable("WAYLAND_DISPLAY")).string();
  setenv("WAYLAND_DISPLAY", socket.c_str(), 1);
  auto window = forms::wayland::WaylandBackend::Connect(
      {.caption = app::kCaption, .appId = "example.mindpeek.mindpeek"});
  if (!window) {
    std::fprintf(stderr, "wayland_screen_bench: no compositor at %s\n", socket.c_str());
    return 1;
  }
  Program program(std::move(window));

  const auto toReveal = [&] {
    if (program.State() == ScreenState::kIntro) program.Enter();
    if (program.State() == ScreenState::kTable) {
      for (int i = 0; i < screens::kTeleporters; ++i) program.Click(i);
    }
  };
  int frame = 0;
  const double full = TimeOf(
      runs, [] {},
      [&] {
        const int grey = ++frame % 2 ? 40 : 80;
        program.backend->FillRect(0, 0, width, height, forms::RGB(grey, grey, grey));
        program.Show();
      });
  const double introEnter = TimeOf(
      runs, [&] { program.Intro(); }, [&] { program.Enter(); });
  const double reveal = TimeOf(
      runs,
      [&] {
        if (program.State() != ScreenState::kTable) {
          toReveal();
          program.Enter();
        }
        program.Click(0);
        program.Click(1);
      },
      [&] { program.Click(2); });
  const double tableEnter = TimeOf(
      runs, [&] { toReveal(); }, [&] { program.Enter(); });
  std::printf(
      "%dx%d on sway, medians of %d: full frame %.2f ms; table Enter %.2f ms (%.2f x), "
      "reveal click %.2f ms (%.2f x), second table %.2f ms (%.2f x)\n",
      width, height, runs, full, introEnter, introEnter / full, reveal, reveal / full, tableEnter,
      tableEnter / full);
  return 0;
}

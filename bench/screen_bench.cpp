// The screen changes of a trick on the real SDL back end, under an Xvfb of the
// benchmark's own (1920 x 1080 unless --screen=WIDTHxHEIGHT says otherwise),
// each against two yardsticks: the full frame (bench/full_frame.cpp: a bare
// SDL program on an Xvfb of the same size that fills its whole window and
// presents all of it) and the change's own floor: writing the pixels that it
// changes once (a memset), copying them once (a memcpy, as the X server
// does), both from cold caches, and one round trip to the X server; the
// pixels counted from the program's own screens before and after the change,
// as the X server shows them. Also the old floor, clearing the canvas and
// presenting it with nothing drawn. Prints each change's ratios (medians of
// the repetitions) after the usual table. --dpi=N makes the desktop name that
// DPI (192: scale 2).
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/frm_main.h"
#include "assets/assets.h"
#include "forms/form.h"
#include "forms/random.h"
#include "forms/sdl/sdl_backend.h"
#include "screens/colours.h"
#include "screens/table_screen.h"
#include "screens/teleporters.h"
#include "screens/trick_state.h"
#include "table/symbol_table.h"
#include "tests/support/fail.h"
#include "tests/support/process.h"
#include "tests/support/session.h"
#include "tests/support/x_server.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using screens::ScreenState;

// The program as main() builds it, loaded and showing its intro.
struct Program {
  Program() {
    form.RaiseLoad(frmMain);
    backend.Present();
  }

  void Enter() {
    form.RaiseKeyDown(frmMain, forms::kKeyReturn, 0);
    backend.Present();
  }
  void Click(int picture) {
    frmMain.PictureClick(static_cast<std::int16_t>(picture));
    backend.Present();
  }
  ScreenState State() const { return frmMain.State().screenState; }
  // A table with two of its teleporters clicked: the next click reveals.
  void TwoClicksOnTable() {
    if (State() != ScreenState::kTable) Enter();
    Click(0);
    Click(1);
  }
  // The intro again, as Load draws it on the cleared window.
  void Intro() {
    for (forms::PictureBox* picture : frmMain.PicSq()) picture->SetVisible(false);
    form.Cls();
    frmMain.Load();
    backend.Present();
  }

  forms::Image icon = assets::WindowIcon();
  forms::sdl::SdlBackend backend{{.caption = app::kCaption, .icon = &icon}};
  forms::Form form{backend};
  forms::ClockRandom random;
  app::FrmMain frmMain{form, random, assets::TeleporterPictures()};
};

// The full-frame yardstick, running on an X server of its own; it times its
// frames itself, so the pipe's round trip is not in its figure.
class FullFrame {
 public:
  explicit FullFrame(const char* path) {
    // Close-on-exec: the X server started next must not hold the pipes open,
    // or the yardstick never sees the end of its input.
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) Fail("pipe");
    try {
      pid_ =
          e2e::Spawn({path}, e2e::SpawnOptions{.in = in[0], .out = out[1], .err = e2e::kInherit});
    } catch (const std::exception& e) {
      Fail(e.what());
    }
    close(in[0]);
    close(out[1]);
    to_ = fdopen(in[1], "w");
    from_ = fdopen(out[0], "r");
    char line[32] = {};
    if (!std::fgets(line, sizeof line, from_) || std::strcmp(line, "ready\n") != 0) {
      Fail("it did not start");
    }
  }
  ~FullFrame() {
    std::fclose(to_);
    std::fclose(from_);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  FullFrame(const FullFrame&) = delete;
  FullFrame& operator=(const FullFrame&) = delete;

  // Seconds that `count` frames took.
  double Frames(long count) {
    std::fprintf(to_, "%ld\n", count);
    std::fflush(to_);
    long long ns = 0;
    if (std::fscanf(from_, "%lld", &ns) != 1) Fail("it stopped answering");
    return static_cast<double>(ns) * 1e-9;
  }

 private:
  [[noreturn]] static void Fail(const std::string& why) {
    e2e::Fail("the full-frame yardstick: " + why);
  }
  pid_t pid_ = -1;
  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
};

Program* program = nullptr;
FullFrame* fullFrame = nullptr;
e2e::XServer* programServer = nullptr;
std::string screenSize = "1920x1080";
int screenDpi = 0;
screens::TrickState steps;  // a table of its own for the timed steps

void BM_FullFrame(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(fullFrame->Frames(1));
}

void BM_Floor(benchmark::State& state) {
  // Nothing drawn, no pictures shown: the reveal hides them.
  if (program->State() != ScreenState::kReveal) {
    if (program->State() == ScreenState::kIntro) program->Enter();
    for (int i = 0; i < screens::kTeleporters; ++i) program->Click(i);
  }
  for (auto _ : state) {
    program->form.Cls();
    program->backend.Present();
  }
}

// Takes `bytes` at `memory` out of every cache, so that the next touch goes
// to memory.
void Evict(const void* memory, std::size_t bytes) {
#if defined(__SSE2__)
  const auto* p = static_cast<const char*>(memory);
  for (std::size_t at = 0; at < bytes; at += 64) _mm_clflush(p + at);
  _mm_mfence();
#else
  (void)memory;
  (void)bytes;
#endif
}

// The floor of a change of `pixels` pixels: the program writes each of them
// once, the X server copies each of them once, from caches that hold none of
// them, and the program waits for the server once.
void BM_PixelFloor(benchmark::State& state, long pixels) {
  const std::size_t bytes = static_cast<std::size_t>(pixels) * sizeof(std::uint32_t);
  std::vector<std::uint32_t> drawn(static_cast<std::size_t>(pixels)),
      shown(static_cast<std::size_t>(pixels));
  Display* display = programServer->Connection();
  int value = 0;
  for (auto _ : state) {
    Evict(drawn.data(), bytes);
    Evict(shown.data(), bytes);
    const auto start = std::chrono::steady_clock::now();
    std::memset(drawn.data(), ++value & 0xFF, bytes);
    std::memcpy(shown.data(), drawn.data(), bytes);
    benchmark::ClobberMemory();
    XSync(display, False);
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  benchmark::DoNotOptimize(shown.data());
  state.counters["pixels"] = static_cast<double>(pixels);
}

// How many pixels of the screen each change changes, from the screens the X
// server shows before and after it: the intro, its table, the table with two
// teleporters clicked, the reveal and the second table.
std::map<std::string, long> ChangedPixels() {
  const e2e::Rect all = programServer->Screen();
  const auto changed = [&](const std::function<void()>& change) {
    const e2e::Shot before = programServer->Grab(all);
    change();
    return e2e::Compare(before, programServer->Grab(all)).pixels;
  };
  std::map<std::string, long> counts;
  program->Intro();
  counts["BM_IntroEnter"] = changed([] { program->Enter(); });
  program->Click(0);
  program->Click(1);
  counts["BM_RevealClick"] = changed([] { program->Click(2); });
  counts["BM_TableEnter"] = changed([] { program->Enter(); });
  return counts;
}
std::map<std::string, long> changedPixels;

// Enter on the intro: Cls, BuildTable, DrawTable and presenting the table.
// Drawing the intro again first is not timed.
void BM_IntroEnter(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    program->Intro();
    state.ResumeTiming();
    program->Enter();
  }
  if (program->State() != ScreenState::kTable) state.SkipWithError("Enter drew no table");
}

// Enter on the reveal screen (the second table): Cls, BuildTable, DrawTable
// and presenting the table. The clicks that lead back to the reveal are not
// timed.
void BM_TableEnter(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    if (program->State() != ScreenState::kReveal) {
      if (program->State() == ScreenState::kIntro) program->Enter();
      for (int i = 0; i < screens::kTeleporters; ++i) program->Click(i);
    }
    state.ResumeTiming();
    program->Enter();
  }
  if (program->State() != ScreenState::kTable) state.SkipWithError("Enter drew no table");
}

// The click on the last teleporter: DrawReveal and presenting it. The new
// table and the first two clicks are not timed.
void BM_RevealClick(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    program->TwoClicksOnTable();
    state.ResumeTiming();
    program->Click(2);
  }
  if (program->State() != ScreenState::kReveal) state.SkipWithError("the click revealed nothing");
}

// Where the time of the reveal click goes: the click's handler (hiding the
// pictures, Cls and DrawReveal) and the present, as counters in microseconds.
void BM_RevealClickSteps(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  double draw = 0, present = 0;
  for (auto _ : state) {
    state.PauseTiming();
    program->TwoClicksOnTable();
    state.ResumeTiming();
    const auto t0 = Clock::now();
    program->frmMain.PictureClick(2);
    const auto t1 = Clock::now();
    program->backend.Present();
    const auto t2 = Clock::now();
    draw += std::chrono::duration<double, std::micro>(t1 - t0).count();
    present += std::chrono::duration<double, std::micro>(t2 - t1).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["draw_us"] = draw / n;
  state.counters["present_us"] = present / n;
}

// Where the time of the Enter goes: the same steps, each timed on its own,
// reported as counters in microseconds.
void BM_TableEnterSteps(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  double cls = 0, build = 0, draw = 0, present = 0;
  screens::TrickState& trick = steps;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < screens::kTeleporters; ++i) program->Click(i);
    program->form.SetForeColor(screens::kWhite);  // as the reveal leaves it
    state.ResumeTiming();
    const auto t0 = Clock::now();
    program->form.Cls();
    const auto t1 = Clock::now();
    table::BuildTable(trick.symbolTable, trick.magicSymbol, program->random);
    const auto t2 = Clock::now();
    screens::DrawTable(program->form, trick.symbolTable, trick.gridGeometry,
                       program->frmMain.PicSq(), program->random);
    const auto t3 = Clock::now();
    program->backend.Present();
    const auto t4 = Clock::now();
    cls += std::chrono::duration<double, std::micro>(t1 - t0).count();
    build += std::chrono::duration<double, std::micro>(t2 - t1).count();
    draw += std::chrono::duration<double, std::micro>(t3 - t2).count();
    present += std::chrono::duration<double, std::micro>(t4 - t3).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["cls_us"] = cls / n;
  state.counters["build_us"] = build / n;
  state.counters["draw_us"] = draw / n;
  state.counters["present_us"] = present / n;
}

BENCHMARK(BM_FullFrame)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(BM_Floor)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_IntroEnter)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_TableEnter)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RevealClick)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RevealClickSteps)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_TableEnterSteps)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A change's time over the full frame's, at most, per screen size.
struct Targets {
  const char* size;
  double introEnter, revealClick, tableEnter;
};
constexpr Targets kTargets[] = {
    {"800x600", 2.0, 1.0, 2.0},   {"1366x768", 1.0, 0.6, 1.0},  {"1920x1080", 0.8, 0.5, 0.8},
    {"2560x1440", 0.6, 0.4, 0.6}, {"3840x2160", 0.3, 0.2, 0.3},
};

// The console table, then each change over the yardsticks.
class RatioReporter final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      Times& t = times_[run.run_name.function_name];
      if (run.run_type == Run::RT_Aggregate) {
        if (run.aggregate_name == "median") t.median = run.GetAdjustedRealTime();
      } else {
        t.sum += run.GetAdjustedRealTime();
        ++t.count;
      }
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const double full = Time("BM_FullFrame");
    const double floor = Time("BM_Floor");
    if (full <= 0 || floor <= 0) return;
    // A change within this many times its own floor.
    constexpr double kFloorTarget = 3.0;
    const Targets* targets = nullptr;
    for (const Targets& t : kTargets) {
      if (screenSize == t.size) targets = &t;
    }
    std::printf("\nscreen %s%s: full frame %.1f us, empty change (Cls + present) %.1f us\n",
                screenSize.c_str(),
                screenDpi ? (" at " + std::to_string(screenDpi) + " dpi").c_str() : "", full,
                floor);
    std::printf("%-32s %9s %12s %8s %8s %9s %8s %8s %8s\n", "change", "us", "/ full frame",
                "target", "/ empty", "pixels", "floor us", "/ floor", "target");
    const struct {
      const char* what;
      const char* name;
      double target;
    } changes[] = {
        {"table Enter (on the intro)", "BM_IntroEnter", targets ? targets->introEnter : 0},
        {"reveal click", "BM_RevealClick", targets ? targets->revealClick : 0},
        {"second table (Enter on reveal)", "BM_TableEnter", targets ? targets->tableEnter : 0},
    };
    for (const auto& change : changes) {
      const double t = Time(change.name);
      if (t <= 0) continue;
      char target[16] = "-";
      if (change.target > 0) std::snprintf(target, sizeof target, "<= %.1f", change.target);
      const double own = Time(std::string("Floor") + (change.name + 2));
      const auto pixels = changedPixels.find(change.name);
      std::printf("%-32s %9.1f %12.2f %8s %8.2f %9ld %8.1f %8.2f   <= %.1f\n", change.what, t,
                  t / full, target, t / floor, pixels != changedPixels.end() ? pixels->second : 0L,
                  own, own > 0 ? t / own : 0.0, kFloorTarget);
    }
  }

 private:
  struct Times {
    double median = 0;
    double sum = 0;
    int count = 0;
  };
  double Time(const std::string& name) const {
    const auto it = times_.find(name);
    if (it == times_.end()) return 0;
    const Times& t = it->second;
    return t.median > 0 ? t.median : t.count > 0 ? t.sum / t.count : 0;
  }
  std::map<std::string, Times> times_;
};

// A private Xvfb of the tests' harness at the screen size, 24 bits, which
// DISPLAY names from now on.
std::unique_ptr<e2e::XServer> NamedServer() {
  e2e::ServerOptions options;
  if (std::sscanf(screenSize.c_str(), "%dx%d", &options.width, &options.height) != 2) {
    e2e::Fail("--screen=" + screenSize + " is not WIDTHxHEIGHT");
  }
  auto server = std::make_unique<e2e::XServer>(options);
  setenv("DISPLAY", server->Name().c_str(), 1);
  return server;
}

// The benchmarks, each server and program started as they are needed.
int Run() {
  // The yardstick's server first: each server names itself in DISPLAY, and
  // the yardstick takes the one that is named as it starts.
  const auto frameServer = NamedServer();
  auto frames = std::make_unique<FullFrame>(MINDPEEK_FULL_FRAME);
  fullFrame = frames.get();
  const auto server = NamedServer();
  programServer = server.get();
  // The desktop names its DPI on the program's server, as a desktop at that
  // scale does, before the program starts.
  const e2e::DesktopDpi dpi(server->Name(), screenDpi);
  auto owned = std::make_unique<Program>();
  program = owned.get();
  // Once, before anything is cached: the Enter on the intro renders every
  // text of the table for the first time.
  const auto start = std::chrono::steady_clock::now();
  program->Enter();
  const double first =
      std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  std::printf("first table after the intro (every text rendered anew): %.0f us\n", first);
  changedPixels = ChangedPixels();
  for (const auto& [name, pixels] : changedPixels) {
    benchmark::RegisterBenchmark(("Floor" + name.substr(2)).c_str(), BM_PixelFloor, pixels)
        ->Unit(benchmark::kMicrosecond)
        ->UseManualTime();
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  owned.reset();
  frames.reset();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Noisy, shared machines: by default repeat in shuffled order and compare
  // medians. Flags given on the command line come later and win.
  std::vector<char*> args{argv[0]};
  std::vector<char*> given;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--screen=", 9) == 0) {
      screenSize = argv[i] + 9;
    } else if (std::strncmp(argv[i], "--dpi=", 6) == 0) {
      screenDpi = std::atoi(argv[i] + 6);
    } else {
      given.push_back(argv[i]);
    }
  }
  std::string repetitions = "--benchmark_repetitions=7";
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  std::string aggregates = "--benchmark_report_aggregates_only=true";
  args.push_back(repetitions.data());
  args.push_back(interleave.data());
  args.push_back(aggregates.data());
  args.insert(args.end(), given.begin(), given.end());
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;

  try {
    return Run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "screen_bench: %s\n", e.what());
    return 1;
  }
}

// The two screen changes of a trick on the real SDL back end, at 1920 x 1080
// under an Xvfb of the benchmark's own, each against the floor: clearing the
// canvas and presenting it with nothing drawn. Prints each change's ratio to
// the floor (medians of the repetitions) after the usual table.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/frm_main.h"
#include "assets/assets.h"
#include "bench/x_server.h"
#include "forms/form.h"
#include "forms/random.h"
#include "forms/sdl/sdl_backend.h"
#include "screens/table_screen.h"
#include "screens/trick_state.h"
#include "table/symbol_table.h"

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

  forms::Image icon = assets::WindowIcon();
  forms::sdl::SdlBackend backend{{.caption = app::kCaption, .icon = &icon}};
  forms::Form form{backend};
  forms::ClockRandom random;
  app::FrmMain frmMain{form, random, assets::TeleporterPictures()};
};

Program* program = nullptr;
screens::TrickState steps;  // a table of its own for the timed steps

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

// Enter on the reveal screen: Cls, BuildTable, DrawTable and presenting the
// table. The clicks that lead back to the reveal are not timed.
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
    if (program->State() != ScreenState::kTable) program->Enter();
    program->Click(0);
    program->Click(1);
    state.ResumeTiming();
    program->Click(2);
  }
  if (program->State() != ScreenState::kReveal) state.SkipWithError("the click revealed nothing");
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

BENCHMARK(BM_Floor)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_TableEnter)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RevealClick)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_TableEnterSteps)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The console table, then each change over the floor.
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
    const double floor = Time("BM_Floor");
    if (floor <= 0) return;
    std::printf("\nfloor (Cls + present, 1920 x 1080): %.1f us\n", floor);
    for (const char* name : {"BM_TableEnter", "BM_RevealClick"}) {
      const double t = Time(name);
      if (t > 0)
        std::printf("%-15s %8.1f us  = %.2f x floor (target <= 1.5)\n", name, t, t / floor);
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

}  // namespace

int main(int argc, char** argv) {
  // Noisy, shared machines: by default repeat in shuffled order and compare
  // medians. Flags given on the command line come later and win.
  std::vector<char*> args{argv[0]};
  std::string repetitions = "--benchmark_repetitions=7";
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  std::string aggregates = "--benchmark_report_aggregates_only=true";
  args.push_back(repetitions.data());
  args.push_back(interleave.data());
  args.push_back(aggregates.data());
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;

  bench::XServer server("1920x1080x24");
  auto owned = std::make_unique<Program>();
  program = owned.get();
  // Once, before anything is cached: the Enter on the intro renders every
  // text of the table for the first time.
  const auto start = std::chrono::steady_clock::now();
  program->Enter();
  const double first =
      std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  std::printf("first table after the intro (every text rendered anew): %.0f us\n", first);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  owned.reset();
  return 0;
}

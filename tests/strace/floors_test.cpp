// The floors the benchmarks measure against (bench/yardstick.cpp) open their
// window as the program does and nothing else: under strace, from the start
// to Escape on the intro's place, with no session bus named (as on a desktop
// of the tests'), they start no process of their own. A floor that started
// one (libdbus's dbus-launch, when nothing says there is no bus) would be a
// daemon left behind every run, and a floor that does more than the program.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/strace/trace.h"
#include "tests/support/deadline.h"
#include "tests/support/printing.h"
#include "tests/support/process.h"
#include "tests/support/storms.h"
#include "tests/support/temp_dir.h"
#include "tests/support/x_server.h"

namespace e2e {
namespace {

// Rows of the tables print by their names.
using testing_support::PrintTo;
using namespace std::chrono_literals;

struct FloorCase {
  const char* name;
  const char* binary;
};

class Floors : public testing::TestWithParam<FloorCase> {};

TEST_P(Floors, StartNoProcessOfTheirOwn) {
  TempDir dir("floor-trace");
  const std::string trace = (dir.Path() / "trace").string();
  XServer server;
  Program floor("env -u DBUS_SESSION_BUS_ADDRESS strace -f -qq -e trace=%process -o " +
                    ShellQuoted(trace) + " " + ShellQuoted(GetParam().binary) + " Yardstick",
                server.Name());
  ASSERT_TRUE(PollUntil(
      [&] {
        if (!floor.Running()) return true;
        const Window window = FindViewable(server.Connection(), "Yardstick");
        return window != None && !(server.Grab(Rect{0, 0, 1, 1}).At(0, 0) == kWhite);
      },
      10000ms))
      << "its window never showed";
  SendKeys(server.Connection(), XK_Escape, 1);
  ASSERT_EQ(floor.WaitExit(5000ms), 0) << floor.Stderr();

  const std::vector<Call> calls = ReadTrace(trace);
  ASSERT_FALSE(calls.empty()) << "no trace";
  for (const Call& call : calls) {
    if (StartsAProcess(call, calls.front())) ADD_FAILURE() << "starts a process: " << call.line;
  }
}

INSTANTIATE_TEST_SUITE_P(Bench, Floors,
                         testing::Values(FloorCase{"Window", MINDPEEK_YARDSTICK_WINDOW},
                                         FloorCase{"Text", MINDPEEK_YARDSTICK_TEXT}),
                         testing_support::CaseName());

}  // namespace
}  // namespace e2e

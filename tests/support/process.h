// Child processes for the tests and the benchmarks: one way to start them
// (posix_spawn, or fork for a child that must end with us; the descriptors
// and environment they get), and the program under watch, whose stderr, exit
// status and peak memory are kept.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

using std::chrono::milliseconds;

// What a child gets for its standard descriptors: /dev/null, this
// process's own, or a descriptor of this process's.
inline constexpr int kDevNull = -1;
inline constexpr int kInherit = -2;

struct SpawnOptions {
  int in = kDevNull;
  int out = kDevNull;
  int err = kDevNull;
  // More descriptors of this process's, as (descriptor, number in the
  // child); every other one above 2 is closed in the child.
  std::vector<std::pair<int, int>> more = {};
  // A process group of its own, so that whatever it starts ends with it.
  bool group = false;
  // Sent SIGTERM by the kernel once the thread that starts it ends, however
  // this process ends (a watchdog's _Exit, a crash, SIGKILL): a server that
  // must not outlive the test. The main thread's end is the process's.
  bool endsWithUs = false;
  // "NAME=value" entries; this process's environment where not given.
  std::optional<std::vector<std::string>> environment = std::nullopt;
};

// Starts `argv` (found through PATH) and returns its pid; fails naming it.
pid_t Spawn(const std::vector<std::string>& argv, const SpawnOptions& options = {});

// `word` quoted for /bin/sh, whole.
std::string ShellQuoted(const std::string& word);

// The exit status as the shell gives it: 128 + the signal where one ended it.
int ExitStatus(int waitStatus);

// A program under watch.
class Program {
 public:
  // `command` through /bin/sh with DISPLAY set; its stderr is kept and its
  // output goes nowhere, in a process group of its own. `environment`
  // entries ("NAME=value") are added, replacing any of the same name.
  Program(const std::string& command, const std::string& display,
          const std::vector<std::string>& environment = {});
  // `argv` itself, no shell between (its start timed from its own exec), in
  // this process's environment, its output this process's own.
  explicit Program(const std::vector<std::string>& argv);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  pid_t Pid() const { return pid_; }
  bool Running();
  // The exit status if the program ends within `timeout` (128 + signal when a
  // signal ended it).
  std::optional<int> WaitExit(milliseconds timeout);
  // Asked to end (SIGTERM), and ended (SIGKILL) if it has not within `grace`.
  void Stop(milliseconds grace);
  // What it wrote on stderr so far (only for a command).
  std::string Stderr() const;
  // Once it has ended: the most memory it held, in KiB (the kernel's count).
  long PeakRssKb() const { return peakKb_; }

 private:
  void Watch();

  pid_t pid_ = -1;
  bool group_ = false;
  int pidFd_ = -1;
  int stderrFd_ = -1;
  std::optional<int> status_;
  long peakKb_ = 0;
};

// A file that keeps what a child writes, readable at any time.
int NewLog(const char* name);
// All of it so far.
std::string ReadAll(int fd);

}  // namespace e2e

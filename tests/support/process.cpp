// Starting children and watching them.
#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "tests/support/deadline.h"
#include "tests/support/fail.h"

extern char** environ;

namespace e2e {

namespace {

// One of the child's descriptors as it is given: `from`, or /dev/null opened
// with `flags` (kDevNull), under the number `as`.
struct Given {
  int from;
  int as;
  int flags;
};

// Through posix_spawn, which says itself why a child could not start.
int StartSpawned(pid_t& pid, char* const* args, char* const* env, const std::vector<Given>& given,
                 int lowest, bool group) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (const Given& g : given) {
    if (g.from == kDevNull) {
      posix_spawn_file_actions_addopen(&actions, g.as, "/dev/null", g.flags, 0);
    } else {
      posix_spawn_file_actions_adddup2(&actions, g.from, g.as);
    }
  }
  posix_spawn_file_actions_addclosefrom_np(&actions, lowest);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (group) {
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  const int spawned = posix_spawnp(&pid, args[0], &actions, &attributes, args, env);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return spawned;
}

// Through fork, for a child that asks the kernel for SIGTERM once the thread
// that starts it ends: posix_spawn runs nothing of ours in the child. Between
// fork and exec the child only makes system calls. Why exec failed comes
// back through a pipe that the exec closes.
int StartEndingWithUs(pid_t& pid, char* const* args, char* const* env,
                      const std::vector<Given>& given, int lowest, bool group) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return errno;
  // Above every number the child's descriptors take, so that none lands on it.
  const int reportTo = fcntl(report[1], F_DUPFD_CLOEXEC, lowest);
  close(report[1]);
  if (reportTo < 0) {
    const int error = errno;
    close(report[0]);
    return error;
  }
  const pid_t parent = getpid();
  pid = fork();
  if (pid == 0) {
    const auto fail = [&] {
      const int error = errno;
      (void)!write(reportTo, &error, sizeof error);
      _exit(127);
    };
    // Where this process ended before the request was made, nothing would
    // ever send the signal.
    if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) fail();
    if (getppid() != parent) _exit(127);
    if (group && setpgid(0, 0) != 0) fail();
    for (const Given& g : given) {
      const int from = g.from == kDevNull ? open("/dev/null", g.flags) : g.from;
      if (from < 0) fail();
      if (from != g.as) {
        if (dup2(from, g.as) < 0) fail();
        if (g.from == kDevNull) close(from);
      }
    }
    close_range(static_cast<unsigned>(lowest), static_cast<unsigned>(reportTo - 1), 0);
    close_range(static_cast<unsigned>(reportTo + 1), ~0U, 0);
    execvpe(args[0], args, env);
    fail();
  }
  const int forked = pid < 0 ? errno : 0;
  close(reportTo);
  int error = forked;
  if (!forked) {
    ssize_t got = 0;
    while ((got = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    if (got == static_cast<ssize_t>(sizeof error)) {
      waitpid(pid, nullptr, 0);
    } else {
      error = 0;  // the exec closed the pipe: the child runs
    }
  }
  close(report[0]);
  return error;
}

}  // namespace

pid_t Spawn(const std::vector<std::string>& argv, const SpawnOptions& options) {
  std::vector<Given> given;
  const auto give = [&](int fd, int as, int flags) {
    if (fd != kInherit) given.push_back({fd, as, flags});
  };
  give(options.in, 0, O_RDONLY);
  give(options.out, 1, O_WRONLY);
  give(options.err, 2, O_WRONLY);
  int lowest = 3;
  // A descriptor that already has its number in the child is moved out of
  // the way first: a dup2 onto itself would keep its close-on-exec.
  std::vector<int> moved;
  for (auto [fd, as] : options.more) {
    if (fd == as) {
      fd = fcntl(fd, F_DUPFD_CLOEXEC, 10);
      if (fd < 0) FailErrno("fcntl");
      moved.push_back(fd);
    }
    given.push_back({fd, as, 0});
    lowest = std::max(lowest, as + 1);
  }
  std::vector<std::string> words = argv;
  std::vector<char*> args;
  for (std::string& word : words) args.push_back(word.data());
  args.push_back(nullptr);
  std::vector<std::string> entries;
  std::vector<char*> env;
  if (options.environment) {
    entries = *options.environment;
    for (std::string& entry : entries) env.push_back(entry.data());
    env.push_back(nullptr);
  }
  char* const* environment = options.environment ? env.data() : environ;
  pid_t pid = -1;
  const int started =
      options.endsWithUs
          ? StartEndingWithUs(pid, args.data(), environment, given, lowest, options.group)
          : StartSpawned(pid, args.data(), environment, given, lowest, options.group);
  for (const int fd : moved) close(fd);
  if (started != 0) {
    errno = started;
    FailErrno("cannot start " + argv.front());
  }
  return pid;
}

std::string ShellQuoted(const std::string& word) {
  std::string quoted = "'";
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

int ExitStatus(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return -1;
}

int NewLog(const char* name) {
  const int fd = memfd_create(name, MFD_CLOEXEC);
  if (fd < 0) FailErrno("memfd_create");
  return fd;
}

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  off_t at = 0;
  for (;;) {
    const ssize_t n = pread(fd, buffer, sizeof buffer, at);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    at += n;
  }
  return text;
}

Program::Program(const std::string& command, const std::string& display,
                 const std::vector<std::string>& environment)
    : group_(true) {
  stderrFd_ = NewLog("program-stderr");
  // The program must find our server and no other display; a later entry of
  // the same name wins.
  const auto name = [](const std::string& entry) { return entry.substr(0, entry.find('=') + 1); };
  std::vector<std::string> added;
  for (const std::string& entry : environment) {
    std::erase_if(added, [&](const std::string& a) { return name(a) == name(entry); });
    added.push_back(entry);
  }
  if (std::none_of(added.begin(), added.end(), [&](auto& a) { return name(a) == "DISPLAY="; })) {
    added.push_back("DISPLAY=" + display);
  }
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    if (name(entry) == "WAYLAND_DISPLAY=" ||
        std::any_of(added.begin(), added.end(), [&](auto& a) { return name(a) == name(entry); })) {
      continue;
    }
    env.push_back(entry);
  }
  env.insert(env.end(), added.begin(), added.end());
  pid_ = Spawn({"/bin/sh", "-c", "exec " + command},
               SpawnOptions{.err = stderrFd_, .group = true, .environment = env});
  Watch();
}

Program::Program(const std::vector<std::string>& argv) {
  pid_ = Spawn(argv, SpawnOptions{.out = kInherit, .err = kInherit});
  Watch();
}

void Program::Watch() {
  pidFd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  if (pidFd_ < 0) FailErrno("pidfd_open");
}

Program::~Program() {
  if (pid_ > 0) {
    kill(group_ ? -pid_ : pid_, SIGKILL);
    if (!status_) {
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }
  if (pidFd_ >= 0) close(pidFd_);
  if (stderrFd_ >= 0) close(stderrFd_);
}

bool Program::Running() {
  return !WaitExit(milliseconds(0));
}

// Through the pidfd, which tells when the child has ended.
std::optional<int> Program::WaitExit(milliseconds timeout) {
  if (status_) return status_;
  const Deadline deadline(timeout);
  for (;;) {
    int status = 0;
    rusage usage{};
    const pid_t done = wait4(pid_, &status, WNOHANG, &usage);
    if (done == pid_) {
      status_ = ExitStatus(status);
      peakKb_ = usage.ru_maxrss;
      return status_;
    }
    if (done < 0 && errno != EINTR) FailErrno("waitpid");
    if (deadline.Passed()) return std::nullopt;
    pollfd fd{pidFd_, POLLIN, 0};
    poll(&fd, 1, deadline.LeftMs());
  }
}

void Program::Stop(milliseconds grace) {
  if (!Running()) return;
  kill(pid_, SIGTERM);
  if (WaitExit(grace)) return;
  kill(group_ ? -pid_ : pid_, SIGKILL);
  WaitExit(milliseconds(5000));
}

std::string Program::Stderr() const {
  return stderrFd_ >= 0 ? ReadAll(stderrFd_) : std::string();
}

}  // namespace e2e

// The tests' own X server ends with the process that started it, however
// that ends: a test cut short by a watchdog's _Exit runs no destructor, and
// an Xvfb left running fails the whole test command.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <exception>

#include "tests/support/x_server.h"

namespace e2e {
namespace {

TEST(XServerTest, EndsWithTheProcessThatStartedItEvenThroughExit) {
  int report[2];
  ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);
  const pid_t test = fork();
  ASSERT_GE(test, 0);
  if (test == 0) {
    // A test process of its own: it starts its server, says which process
    // that is, and ends as a watchdog ends one, with no destructor run.
    close(report[0]);
    pid_t server = -1;
    try {
      server = (new XServer())->Pid();
    } catch (const std::exception&) {
    }
    (void)!write(report[1], &server, sizeof server);
    std::_Exit(0);
  }
  close(report[1]);
  pid_t server = -1;
  const ssize_t got = read(report[0], &server, sizeof server);
  close(report[0]);
  int status = 0;
  ASSERT_EQ(waitpid(test, &status, 0), test);
  ASSERT_EQ(got, static_cast<ssize_t>(sizeof server));
  ASSERT_GT(server, 0) << "the X server did not start";

  const int watched = static_cast<int>(syscall(SYS_pidfd_open, server, 0));
  if (watched < 0) {
    EXPECT_EQ(errno, ESRCH);  // gone already
    return;
  }
  pollfd fd{watched, POLLIN, 0};
  const bool ended = poll(&fd, 1, 10000) == 1;
  close(watched);
  if (!ended) kill(server, SIGTERM);  // not left behind by this test either
  EXPECT_TRUE(ended) << "the X server (" << server << ") outlived the process that started it";
}

}  // namespace
}  // namespace e2e

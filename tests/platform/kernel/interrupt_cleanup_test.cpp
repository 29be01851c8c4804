// An interrupted process puts right what it can: each of SIGINT, SIGTERM and
// SIGHUP removes the named temporary files of the outputs in progress, gives
// a terminal whose echo was turned off its settings back, and ends the
// process with 128 + the signal's number; a signal that was ignored when the
// program started stays ignored.

#include "platform/kernel/interrupt_cleanup.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/kernel/atomic_file.h"
#include "platform/kernel/atomic_file_seam.h"
#include "platform/kernel/file_checks.h"
#include "tests/support/temp_home.h"

namespace {

namespace fs = std::filesystem;
namespace kernel = cipherdesk::kernel;

std::size_t EntriesIn(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

struct Child {
  pid_t pid = -1;
  int ready = -1;  // one byte once its outputs and its terminal are set up
};

// A child with two outputs in progress through named temporary files (the
// way that can leave something behind) and `terminal` with echo off, then
// waiting for signals. `ignoreHangUp`: SIGHUP ignored before the handler is
// installed, as nohup starts a program.
Child StartChild(const fs::path& folder, int terminal, bool ignoreHangUp) {
  int pipe[2];
  if (::pipe(pipe) != 0) return {};
  const pid_t pid = ::fork();
  if (pid != 0) {
    ::close(pipe[1]);
    return {pid, pipe[0]};
  }
  ::close(pipe[0]);
  if (ignoreHangUp) ::signal(SIGHUP, SIG_IGN);
  kernel::InstallInterruptCleanup();
  kernel::ForceNamedTemporaryFilesForTesting(true);
  const kernel::UniqueFd dir = kernel::OpenFile(folder.c_str(), O_RDONLY | O_DIRECTORY);
  kernel::AtomicFile first;
  kernel::AtomicFile second;
  if (first.Open(dir.Get(), "first.out", std::nullopt) != 0 ||
      second.Open(dir.Get(), "second.out", std::nullopt) != 0) {
    ::_exit(2);
  }
  termios saved{};
  if (::tcgetattr(terminal, &saved) != 0) ::_exit(3);
  termios quiet = saved;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  const int slot = kernel::RegisterTerminalSettings(terminal, saved);
  if (slot < 0 || ::tcsetattr(terminal, TCSANOW, &quiet) != 0) ::_exit(4);
  if (::write(pipe[1], "r", 1) != 1) ::_exit(5);
  for (;;) ::pause();
}

struct Terminal {
  int master = -1;
  int slave = -1;
  Terminal() { EXPECT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0); }
  ~Terminal() {
    ::close(master);
    ::close(slave);
  }
  [[nodiscard]] bool Echoes() const {
    termios now{};
    return ::tcgetattr(slave, &now) == 0 && (now.c_lflag & ECHO) != 0;
  }
};

// Waits for the child's word that it is ready; false if it died first.
bool AwaitReady(const Child& child) {
  char byte = 0;
  const bool ready = ::read(child.ready, &byte, 1) == 1;
  ::close(child.ready);
  return ready;
}

int ExitStatusOf(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

struct Interrupt {
  int signal;
  int exitStatus;
};

class InterruptCleanup : public ::testing::TestWithParam<Interrupt> {};

TEST_P(InterruptCleanup, RemovesTheTemporaryFilesRestoresTheTerminalAndExits) {
  const cipherdesk::testing::TempHome home;
  const Terminal terminal;
  ASSERT_TRUE(terminal.Echoes());
  const Child child = StartChild(home.Root(), terminal.slave, false);
  ASSERT_GT(child.pid, 0);
  ASSERT_TRUE(AwaitReady(child));
  EXPECT_EQ(EntriesIn(home.Root()), 3u) << "the data folder and two temporary files";
  EXPECT_FALSE(terminal.Echoes());

  ASSERT_EQ(::kill(child.pid, GetParam().signal), 0);
  EXPECT_EQ(ExitStatusOf(child.pid), GetParam().exitStatus);
  EXPECT_EQ(EntriesIn(home.Root()), 1u) << "only the data folder";
  EXPECT_TRUE(terminal.Echoes());
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptCleanup,
                         ::testing::Values(Interrupt{SIGINT, 130}, Interrupt{SIGTERM, 143}, Interrupt{SIGHUP, 129}),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param.signal)); });

TEST(InterruptCleanupIgnored, ASignalIgnoredAtTheStartStaysIgnored) {
  const cipherdesk::testing::TempHome home;
  const Terminal terminal;
  const Child child = StartChild(home.Root(), terminal.slave, true);
  ASSERT_GT(child.pid, 0);
  ASSERT_TRUE(AwaitReady(child));
  ASSERT_EQ(::kill(child.pid, SIGHUP), 0);
  // The hang-up changes nothing; the termination that follows cleans up.
  ::usleep(100 * 1000);
  EXPECT_EQ(::waitpid(child.pid, nullptr, WNOHANG), 0) << "the child ended on an ignored SIGHUP";
  EXPECT_EQ(EntriesIn(home.Root()), 3u);
  ASSERT_EQ(::kill(child.pid, SIGTERM), 0);
  EXPECT_EQ(ExitStatusOf(child.pid), 143);
  EXPECT_EQ(EntriesIn(home.Root()), 1u);
}

}  // namespace

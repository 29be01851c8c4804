// Interrupted runs leave nothing: SIGINT, SIGTERM and SIGHUP during a run
// end it with 130, 143 or 129, with no temporary file or partial output and
// the destination as it was; Ctrl-C at a password prompt gives the terminal
// its echo back.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/cli_fixture.h"

namespace cipherdesk::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> NamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

struct Interrupt {
  int signal;
  int exitStatus;
};

class CliInterruptTest : public CliTest, public ::testing::WithParamInterface<Interrupt> {
 protected:
  void SetUp() override { PlantKeyContainer(); }
};

TEST_P(CliInterruptTest, ARunInterruptedWhileWritingLeavesNothingAndTheDestinationAsItWas) {
  WriteFile(PathOf("large"), "");
  fs::resize_file(PathOf("large"), std::uintmax_t{256} << 20);
  WriteFile(PathOf("kept.enc"), "the old output");
  for (const bool replacing : {false, true}) {
    SCOPED_TRACE(replacing ? "replacing a file" : "a new file");
    const std::string destination = PathOf(replacing ? "kept.enc" : "new.enc");
    CliProcess run(home_.Root(), {"encrypt", "--force", PathOf("large"), destination}, "");
    ASSERT_TRUE(AwaitOutputInProgress(run.Pid(), home_.Root()));
    ASSERT_EQ(::kill(run.Pid(), GetParam().signal), 0);
    const CliResult result = run.Wait();
    EXPECT_EQ(result.exitCode, GetParam().exitStatus) << result.err;
    EXPECT_THAT(NamesIn(home_.Root()), ::testing::ElementsAre("data", "kept.enc", "large"));
    EXPECT_EQ(ReadFile(PathOf("kept.enc")), "the old output");
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, CliInterruptTest,
                         ::testing::Values(Interrupt{SIGINT, 130}, Interrupt{SIGTERM, 143}, Interrupt{SIGHUP, 129}),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param.signal)); });

// A pseudo-terminal whose slave side the test keeps, to read its settings
// after the program is gone.
class Pty {
 public:
  Pty() { EXPECT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0); }
  ~Pty() {
    ::close(master_);
    ::close(slave_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  [[nodiscard]] int Master() const { return master_; }
  [[nodiscard]] int Slave() const { return slave_; }
  [[nodiscard]] bool Echoes() const {
    termios now{};
    return ::tcgetattr(slave_, &now) == 0 && (now.c_lflag & ECHO) != 0;
  }
  // Reads the screen until `text` shows; false after a minute without it.
  [[nodiscard]] bool AwaitText(const std::string& text) {
    while (screen_.find(text) == std::string::npos) {
      pollfd ready{master_, POLLIN, 0};
      if (::poll(&ready, 1, 60000) <= 0) return false;
      char buffer[4096];
      const ssize_t got = ::read(master_, buffer, sizeof buffer);
      if (got <= 0) return false;
      screen_.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string screen_;
};

TEST_F(CliTest, CtrlCAtThePasswordPromptGivesTheTerminalItsEchoBack) {
  PlantKeyContainer();
  WriteFile(PathOf("plain"), "attack at dawn");
  Pty pty;
  ASSERT_TRUE(pty.Echoes());
  std::vector<std::string> argv = {CIPHERDESK_CLI_PATH, "encrypt", "-p", PathOf("plain"), PathOf("enc")};
  std::vector<std::string> envp = ChildEnvironment(home_.Root(), kEnglishLocale);
  std::vector<char*> argvPointers;
  for (std::string& a : argv) argvPointers.push_back(a.data());
  argvPointers.push_back(nullptr);
  std::vector<char*> envpPointers;
  for (std::string& e : envp) envpPointers.push_back(e.data());
  envpPointers.push_back(nullptr);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The slave becomes the controlling terminal and the standard streams.
    if (::login_tty(::dup(pty.Slave())) != 0) ::_exit(126);
    ::execve(argvPointers[0], argvPointers.data(), envpPointers.data());
    ::_exit(127);
  }
  ASSERT_TRUE(pty.AwaitText("Password: "));
  EXPECT_FALSE(pty.Echoes()) << "echo is off while the password is asked";
  // Ctrl-C, as the user types it: the terminal sends SIGINT.
  ASSERT_EQ(::write(pty.Master(), "\x03", 1), 1);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << status;
  EXPECT_TRUE(pty.Echoes());
  EXPECT_FALSE(fs::exists(PathOf("enc")));
}

}  // namespace
}  // namespace cipherdesk::testing

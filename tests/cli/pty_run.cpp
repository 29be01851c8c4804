#include "tests/cli/pty_run.h"

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace cipherdesk::testing {

TerminalRun RunOnPty(const std::vector<std::string>& argv, const std::vector<std::string>& envp,
                     const std::string& folder, const std::function<std::string(const std::string& screen)>& answer) {
  std::vector<std::string> args = argv;
  std::vector<std::string> environment = envp;
  std::vector<char*> argvPointers;
  for (std::string& a : args) argvPointers.push_back(a.data());
  argvPointers.push_back(nullptr);
  std::vector<char*> envpPointers;
  for (std::string& e : environment) envpPointers.push_back(e.data());
  envpPointers.push_back(nullptr);

  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) throw std::runtime_error("forkpty failed");
  if (pid == 0) {
    if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(126);
    ::execve(argvPointers[0], argvPointers.data(), envpPointers.data());
    ::_exit(127);
  }
  TerminalRun run;
  for (std::string typed = answer(run.screen);;) {
    if (!typed.empty() && ::write(master, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) break;
    pollfd ready{master, POLLIN, 0};
    const int polled = ::poll(&ready, 1, 60000);
    if (polled < 0 && errno == EINTR) {
      typed.clear();
      continue;
    }
    if (polled <= 0) break;  // the program hangs: the caller's checks fail
    char buffer[4096];
    const ssize_t got = ::read(master, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) {
      typed.clear();
      continue;
    }
    if (got <= 0) break;  // EIO: the slave side is closed
    run.screen.append(buffer, static_cast<std::size_t>(got));
    typed = answer(run.screen);
  }
  ::close(master);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace cipherdesk::testing

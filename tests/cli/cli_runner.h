#pragma once
// Runs the built cipherdesk-cli as a child process, as a user would from a
// shell: arguments, standard input, and HOME / XDG_DATA_HOME pointing at the
// test's own home. Hands back the exit status and everything the program
// printed.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace cipherdesk::testing {

struct CliResult {
  int exitCode = -1;  // -1: killed by a signal
  std::string out;
  std::string err;
};

// Holds children back until Open(), so that they start at the same moment.
class StartGate {
 public:
  StartGate();
  ~StartGate();
  StartGate(const StartGate&) = delete;
  StartGate& operator=(const StartGate&) = delete;

  void Open();
  [[nodiscard]] int ReadEnd() const { return fds_[0]; }
  // A child closes its copy, or it would wait on itself.
  [[nodiscard]] int WriteEnd() const { return fds_[1]; }

 private:
  int fds_[2] = {-1, -1};
};

class CliProcess {
 public:
  // Starts the program with `args`; `gate`, when given, holds it until opened.
  CliProcess(const std::filesystem::path& home, const std::vector<std::string>& args, std::string input,
             const StartGate* gate = nullptr);
  ~CliProcess();
  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;

  // Feeds the input, collects the output and waits for the exit.
  CliResult Wait();

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string input_;
};

// Runs to the end.
[[nodiscard]] CliResult RunCli(const std::filesystem::path& home, const std::vector<std::string>& args,
                               const std::string& input = "");

}  // namespace cipherdesk::testing

#pragma once
// Runs the built cipherdesk-cli as a child process, as a user would from a
// shell: arguments, standard input, HOME / XDG_DATA_HOME pointing at the
// test's own home, and a locale of the test's choice (English unless a test
// asks otherwise). Hands back the exit status and everything the program
// printed.

#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace cipherdesk::testing {

inline constexpr const char* kEnglishLocale = "C.UTF-8";
inline constexpr const char* kChineseLocale = "zh_TW.UTF-8";

// The parent's environment with HOME and XDG_DATA_HOME pointing into `home`
// and LC_ALL set to `locale` (LANG, LC_MESSAGES and LANGUAGE removed).
[[nodiscard]] std::vector<std::string> ChildEnvironment(const std::filesystem::path& home, const std::string& locale);

struct CliResult {
  int exitCode = -1;  // -1: killed by a signal
  std::string out;
  std::string err;
};

// Limits the child runs under, set before the program starts.
struct ChildLimits {
  rlim_t addressSpace = RLIM_INFINITY;  // RLIMIT_AS, in bytes
  // RLIMIT_FSIZE, in bytes, with SIGXFSZ ignored: a write past it fails
  // with EFBIG instead of ending the program.
  rlim_t fileSize = RLIM_INFINITY;
  // A program that runs the program (its path first, then its arguments;
  // the program's path and arguments follow), such as strace.
  std::vector<std::string> wrapper;
  // Standard error a pipe whose reader is gone, with SIGPIPE at its default:
  // a write to it raises the signal unless the program ignores it.
  bool brokenErrorPipe = false;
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
             const StartGate* gate = nullptr, const std::string& locale = kEnglishLocale, ChildLimits limits = {});
  ~CliProcess();
  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;

  // Feeds the input, collects the output and waits for the exit.
  CliResult Wait();

  [[nodiscard]] pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string input_;
};

// Waits until the process `pid` sits in a read(2) of its standard input
// (where it waits for a password given on it); false if it ends first or
// does not get there within a minute.
[[nodiscard]] bool AwaitReadOfStandardInput(pid_t pid);

// Waits until the process `pid` holds an output in progress in `folder`: an
// unnamed file there, or a ".NAME.cipherdesk-XXXXXX"; false as above.
[[nodiscard]] bool AwaitOutputInProgress(pid_t pid, const std::filesystem::path& folder);

// Whether strace can trace a program here (it is installed, and ptrace is
// allowed); `why` says what is missing.
[[nodiscard]] bool StraceWorks(std::string& why);

// Runs to the end.
[[nodiscard]] CliResult RunCli(const std::filesystem::path& home, const std::vector<std::string>& args,
                               const std::string& input = "", const std::string& locale = kEnglishLocale,
                               ChildLimits limits = {});

}  // namespace cipherdesk::testing

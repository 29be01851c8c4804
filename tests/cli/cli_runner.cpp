/*
 * Runs a program under test in a forked child and gives its output and exit status back to the
 * test. The CliProcess constructor prepares the arguments, environment and three pipes, then
 * forks; the child sets its own session, limits and descriptors before execve, while the parent
 * keeps the opposite pipe ends. Wait then serves those ends from one poll loop and reaps the
 * child, and the destructor kills and reaps a child that Wait has not. The Await functions watch a
 * running child from outside, by polling its entries under /proc. A descriptor or pid of -1 means
 * "none" throughout.
 */
#include "tests/cli/cli_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>

extern char** environ;

namespace cipherdesk::testing {
namespace {

[[noreturn]] void ThrowErrno(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

// Resetting to -1 makes a second call harmless, so Wait and the destructors can close the same
// member without hitting a reused descriptor number.
void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Owns whichever ends have not been taken. O_CLOEXEC keeps a sibling started later from carrying
// these ends past its execve and so delaying end of file here.
struct Pipe {
  int fds[2] = {-1, -1};
  Pipe() {
    if (::pipe2(fds, O_CLOEXEC) != 0) ThrowErrno("pipe2");
  }
  ~Pipe() {
    CloseFd(fds[0]);
    CloseFd(fds[1]);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  // Hands one end over to its new owner.
  int Take(int end) {
    const int fd = fds[end];
    fds[end] = -1;
    return fd;
  }
};

// The sanitizer lets the last setting win, so the option goes at the end: "verbosity=1" becomes
// "verbosity=1:detect_leaks=0".
std::string WithoutLeakCheck(const char* options) {
  const std::string given = options != nullptr ? options : "";
  return given.empty() ? "detect_leaks=0" : given + ":detect_leaks=0";
}

// The pointers borrow the strings' buffers, so the vector must outlive them unchanged. The closing
// null is the end mark execve needs.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

std::vector<std::string> ChildEnvironment(const std::filesystem::path& home, const std::string& locale) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string variable = *entry;
    bool replaced = false;
    // The "=" belongs to each name, so that HOME= does not also drop a variable such as HOMEPAGE=.
    for (const char* name : {"HOME=", "XDG_DATA_HOME=", "LC_ALL=", "LC_MESSAGES=", "LANG=", "LANGUAGE="}) {
      replaced = replaced || variable.rfind(name, 0) == 0;
    }
    if (!replaced) environment.push_back(variable);
  }
  environment.push_back("HOME=" + home.string());
  environment.push_back("XDG_DATA_HOME=" + (home / "data").string());
  environment.push_back("LC_ALL=" + locale);
  return environment;
}

StartGate::StartGate() {
  if (::pipe2(fds_, O_CLOEXEC) != 0) ThrowErrno("pipe2");
}

StartGate::~StartGate() {
  CloseFd(fds_[0]);
  CloseFd(fds_[1]);
}

// Closing the write end ends the children's wait on the read end at once.
void StartGate::Open() { CloseFd(fds_[1]); }

CliProcess::CliProcess(const std::filesystem::path& home, const std::vector<std::string>& args, std::string input,
                       const StartGate* gate, const std::string& locale, ChildLimits limits)
    : input_(std::move(input)) {
  Pipe in;
  Pipe out;
  Pipe err;
  // Prepared before the fork: the child only calls async-signal-safe functions.
  std::vector<std::string> argv = limits.wrapper;
  // With a wrapper, element 0 is the wrapper, so execve starts that and Pid() is the wrapper's
  // pid. execve does not search PATH.
  argv.push_back(CIPHERDESK_CLI_PATH);
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> envp = ChildEnvironment(home, locale);
  // LeakSanitizer's check at exit cannot run in a traced program (strace);
  // harmless where the program has no sanitizer.
  if (!limits.wrapper.empty()) {
    // The old entry goes first, so the variable appears once; getenv still reads the parent's own
    // value.
    std::erase_if(envp, [](const std::string& variable) { return variable.starts_with("ASAN_OPTIONS="); });
    envp.push_back("ASAN_OPTIONS=" + WithoutLeakCheck(std::getenv("ASAN_OPTIONS")));
  }
  std::vector<char*> argvPointers = Pointers(argv);
  std::vector<char*> envpPointers = Pointers(envp);
  const int gateFd = gate != nullptr ? gate->ReadEnd() : -1;
  // This is -1 once the gate has been opened; the child then has no copy to close, and its read
  // meets end of file at once.
  const int gateWriteFd = gate != nullptr ? gate->WriteEnd() : -1;

  pid_ = ::fork();
  if (pid_ < 0) ThrowErrno("fork");
  if (pid_ == 0) {
    if (gateFd >= 0) {
      if (gateWriteFd >= 0) ::close(gateWriteFd);
      char ignored;
      // Nothing is ever written to the gate: read returns 0 when the last write end closes, and
      // only an interrupted call is repeated.
      while (::read(gateFd, &ignored, 1) < 0 && errno == EINTR) {
      }
    }
    // A session of its own: no controlling terminal, as under a script or
    // a service, whatever terminal the tests run in.
    ::setsid();
    const rlimit addressSpace{limits.addressSpace, limits.addressSpace};
    if (limits.addressSpace != RLIM_INFINITY && ::setrlimit(RLIMIT_AS, &addressSpace) != 0) ::_exit(127);
    const rlimit fileSize{limits.fileSize, limits.fileSize};
    // An ignored signal stays ignored across execve, which is how the setting reaches the program.
    // Failed preparation ends the child with 127, which Wait reports like any other exit code.
    if (limits.fileSize != RLIM_INFINITY &&
        (::signal(SIGXFSZ, SIG_IGN) == SIG_ERR || ::setrlimit(RLIMIT_FSIZE, &fileSize) != 0)) {
      ::_exit(127);
    }
    // The copies dup2 makes lack the close-on-exec flag, so 0, 1 and 2 survive execve while the
    // original pipe ends close there.
    if (::dup2(in.fds[0], STDIN_FILENO) < 0 || ::dup2(out.fds[1], STDOUT_FILENO) < 0 ||
        ::dup2(err.fds[1], STDERR_FILENO) < 0) {
      ::_exit(127);
    }
    // This comes after the normal redirection because it replaces descriptor 2 once more; the
    // parent's error pipe then just reaches end of file. SIGPIPE is reset since an ignored state
    // would be inherited.
    if (limits.brokenErrorPipe) {
      int broken[2];
      if (::pipe(broken) != 0 || ::close(broken[0]) != 0 || ::dup2(broken[1], STDERR_FILENO) < 0 ||
          ::signal(SIGPIPE, SIG_DFL) == SIG_ERR) {
        ::_exit(127);
      }
    }
    ::execve(argvPointers[0], argvPointers.data(), envpPointers.data());
    ::_exit(127);
  }
  // What is not taken, the child's ends, closes when the three Pipe objects go out of scope. If
  // the parent kept the write ends of out and err, Wait would never see end of file.
  in_ = in.Take(1);
  out_ = out.Take(0);
  err_ = err.Take(0);
}

CliProcess::~CliProcess() {
  CloseFd(in_);
  CloseFd(out_);
  CloseFd(err_);
  // Still positive only when Wait did not finish; killing first keeps waitpid from blocking on a
  // child that would run on.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

CliResult CliProcess::Wait() {
  CliResult result;
  std::size_t written = 0;
  // With nothing to send, the child must see end of file at once.
  if (input_.empty()) CloseFd(in_);
  // A child that stops reading its input must not make us fail with SIGPIPE.
  struct sigaction ignorePipe {};
  ignorePipe.sa_handler = SIG_IGN;
  struct sigaction previous {};
  ::sigaction(SIGPIPE, &ignorePipe, &previous);
  // The loop ends when both outputs reach end of file, not when the input is used up or the child
  // exits.
  while (out_ >= 0 || err_ >= 0) {
    // poll skips negative descriptors and leaves their revents 0, so closed pipes can stay in the
    // array.
    pollfd fds[3] = {{in_, POLLOUT, 0}, {out_, POLLIN, 0}, {err_, POLLIN, 0}};
    if (::poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      ThrowErrno("poll");
    }
    if (in_ >= 0 && (fds[0].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      const ssize_t n = ::write(in_, input_.data() + written, input_.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      // A failed write, as when the child has closed its input, ends the feeding but not the
      // collecting of output.
      if (n < 0 || written == input_.size()) CloseFd(in_);
    }
    int* readers[2] = {&out_, &err_};
    std::string* sinks[2] = {&result.out, &result.err};
    for (int i = 0; i < 2; ++i) {
      // POLLHUP counts too: a pipe with no writer and no data left may report only that, and the
      // read returning 0 is what closes it.
      if (*readers[i] < 0 || (fds[i + 1].revents & (POLLIN | POLLERR | POLLHUP)) == 0) continue;
      char buffer[65536];
      const ssize_t n = ::read(*readers[i], buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        CloseFd(*readers[i]);
      }
    }
  }
  // The child may close its outputs while still reading; without this, waitpid could wait on it
  // forever.
  CloseFd(in_);
  ::sigaction(SIGPIPE, &previous, nullptr);

  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) ThrowErrno("waitpid");
  }
  // The pid is reaped and may be reused, so the destructor must no longer signal it.
  pid_ = -1;
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

namespace {

std::string ReadProcFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char buffer[512];
  const ssize_t got = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
}

// Not yet ended (a zombie has ended).
bool Alive(pid_t pid) {
  const std::string stat = ReadProcFile("/proc/" + std::to_string(pid) + "/stat");
  // The line reads "PID (name) STATE ...", and the name may itself hold ") ", so the last one
  // counts: "42 (a) b) S 1" gives S.
  const std::size_t end = stat.rfind(") ");
  return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] != 'Z' && stat[end + 2] != 'X';
}

// Asks `found` every few milliseconds until it answers true, for at most a
// minute, and while the process lives.
template <typename Found>
bool AwaitInProcess(pid_t pid, Found found) {
  // 60000 / 5 is 12000 rounds of 5 ms, one minute of sleeping. The condition is asked before the
  // life check, so a success already visible counts.
  for (int tries = 0; tries < 60000 / 5; ++tries) {
    if (found()) return true;
    if (!Alive(pid)) return false;
    ::usleep(5000);
  }
  return false;
}

}  // namespace

bool StraceWorks(std::string& why) {
  if (std::system("strace -V >/dev/null 2>&1") != 0) {
    why = "strace is not installed (scripts/install-deps.sh installs it)";
    return false;
  }
  // Being installed is not enough, so a real trace of a trivial program is tried.
  if (std::system("strace -f -qq -o /dev/null true >/dev/null 2>&1") != 0) {
    why = "strace cannot trace here (ptrace is not allowed)";
    return false;
  }
  return true;
}

bool AwaitReadOfStandardInput(pid_t pid) {
  // /proc/PID/syscall: the number of the call it waits in, then its
  // arguments; read(2) is 0 and its first argument the descriptor.
  const std::string path = "/proc/" + std::to_string(pid) + "/syscall";
  return AwaitInProcess(pid, [&] { return ReadProcFile(path).starts_with("0 0x0 "); });
}

bool AwaitOutputInProgress(pid_t pid, const std::filesystem::path& folder) {
  // The links under /proc show resolved paths, hence canonical; the final slash keeps folder "a"
  // from matching "ab".
  const std::string unnamed = std::filesystem::canonical(folder).string() + "/";
  const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
  return AwaitInProcess(pid, [&] {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(fds, ignored)) {
      // A descriptor may close between listing and reading; its target is then empty and fails the
      // prefix test below.
      const std::string target = std::filesystem::read_symlink(entry.path(), ignored).string();
      if (!target.starts_with(unnamed)) continue;
      const std::string name = target.substr(unnamed.size());
      // Linux shows an unnamed file as "#INODE (deleted)" in its folder.
      if ((name.starts_with("#") && name.ends_with(" (deleted)")) || name.find(".cipherdesk-") != std::string::npos) {
        return true;
      }
    }
    return false;
  });
}

CliResult RunCli(const std::filesystem::path& home, const std::vector<std::string>& args, const std::string& input,
                 const std::string& locale, ChildLimits limits) {
  // No gate, so the child starts at once.
  CliProcess process(home, args, input, nullptr, locale, limits);
  return process.Wait();
}

}  // namespace cipherdesk::testing

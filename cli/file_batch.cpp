#include "cli/file_batch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>

#include "cli/catalog.h"
#include "cli/command_steps.h"
#include "cli/compat_option.h"
#include "cli/console.h"
#include "cli/progress_line.h"
#include "crypto/output_names.h"
#include "platform/kernel/atomic_file.h"
#include "platform/toolkit/transfer_observer.h"

namespace cipherdesk::cli {
namespace {

namespace fs = std::filesystem;

struct Planned {
  std::string source;
  std::string output;
  std::int64_t size = 0;
  bool outputExists = false;
};

// What a walk takes: the files this run is for, and never our own leftovers.
[[nodiscard]] bool Wanted(FileAction action, const fs::path& path) {
  const std::string name = path.filename().string();
  if (kernel::IsTemporaryName(name)) return false;
  return action == FileAction::kDecrypt ? HasEncryptedSuffix(name) : !HasEncryptedSuffix(name);
}

class Collector {
 public:
  Collector(FileAction action, bool recursive) : action_(action), recursive_(recursive) {}

  // A path as named on the command line: a file is taken whatever its name;
  // a folder only with -r.
  void Add(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
      Tell(Say::kBatchCannotOpen, {path, SystemReason(errno)});
      ++failed_;
      return;
    }
    if (!S_ISDIR(status.st_mode)) {
      Take(path);
      return;
    }
    if (!recursive_) {
      Tell(Say::kBatchIsFolder, {path});
      ++failed_;
      return;
    }
    Walk(path);
  }

  [[nodiscard]] const std::vector<std::string>& Files() const { return files_; }
  [[nodiscard]] int Failed() const { return failed_; }

 private:
  // In name order, a folder's files before its subfolders; links, whether to
  // files or folders, are passed by.
  void Walk(const fs::path& folder) {
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error) {
      Tell(Say::kBatchCannotWalk, {folder.string(), SystemReason(error.value())});
      ++failed_;
      return;
    }
    std::vector<fs::path> files;
    std::vector<fs::path> folders;
    for (; entries != fs::directory_iterator(); entries.increment(error)) {
      if (error) break;
      std::error_code statusError;
      const fs::file_status status = entries->symlink_status(statusError);
      if (statusError || fs::is_symlink(status) || kernel::IsTemporaryName(entries->path().filename().string()))
        continue;
      if (fs::is_directory(status)) {
        folders.push_back(entries->path());
      } else if (fs::is_regular_file(status) && Wanted(action_, entries->path())) {
        files.push_back(entries->path());
      }
    }
    if (error) {
      Tell(Say::kBatchCannotWalk, {folder.string(), SystemReason(error.value())});
      ++failed_;
    }
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    for (const fs::path& file : files) Take(file.string());
    for (const fs::path& sub : folders) Walk(sub);
  }

  // A file named twice, or met again in a folder also named, is worked on
  // once: the second time its output would already be there.
  void Take(const std::string& path) {
    std::error_code error;
    const fs::path canonical = fs::weakly_canonical(path, error);
    if (!seen_.insert(error ? path : canonical.string()).second) return;
    files_.push_back(path);
  }

  FileAction action_;
  bool recursive_;
  std::vector<std::string> files_;
  std::set<std::string> seen_;
  int failed_ = 0;
};

[[nodiscard]] std::vector<Planned> Plan(FileAction action, const std::vector<std::string>& files) {
  std::vector<Planned> plan;
  for (const std::string& file : files) {
    Planned planned{file, OutputName(action, file)};
    struct stat status {};
    if (::stat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode)) planned.size = status.st_size;
    planned.outputExists = ::lstat(planned.output.c_str(), &status) == 0;
    plan.push_back(std::move(planned));
  }
  return plan;
}

// One progress line over the whole run: each file's reads counted after the
// bytes of the files before it.
class RunProgress final : public toolkit::TransferObserver {
 public:
  RunProgress(int fd, std::int64_t total) : line_(fd), total_(total) {}

  void StartFile(std::int64_t before) { before_ = before; }

  void SourceOpened(const ByteString& path, std::int64_t /*size*/) override {
    if (opened_) return;
    opened_ = true;
    line_.SourceOpened(path, total_);
  }
  void BytesRead(std::int64_t position) override { line_.BytesRead(before_ + position); }

 private:
  ProgressLine line_;
  std::int64_t total_;
  std::int64_t before_ = 0;
  bool opened_ = false;
};

void PrintOut(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
}

int RunBatch(FileAction action, const std::vector<std::string>& paths, const BatchChoice& choice,
             const CommandOptions& options) {
  const bool encrypting = action == FileAction::kEncrypt;
  Collector collector(action, choice.recursive);
  for (const std::string& path : paths) collector.Add(path);
  const std::vector<Planned> plan = Plan(action, collector.Files());
  int failed = collector.Failed();

  if (choice.dryRun) {
    for (const Planned& file : plan) {
      if (file.outputExists && !options.force) {
        PrintOut(Text(Say::kBatchWouldSkip, RunLanguage(), {file.source, file.output}));
      } else {
        PrintOut(Text(Say::kBatchWouldWrite, RunLanguage(), {file.source, file.output}));
      }
    }
    std::fflush(stdout);
    return failed > 0 ? kExitFailure : kExitSuccess;
  }

  const bool anyToDo =
      std::any_of(plan.begin(), plan.end(), [&](const Planned& file) { return !file.outputExists || options.force; });
  std::optional<LoadedPassword> password;
  if (!anyToDo) password.emplace();
  if (anyToDo) {
    if (const int usage = CheckCompat(options.compat, encrypting, options.password.Given(), options.quiet)) {
      return usage;
    }
    // Asked once for the whole run, and warned of once.
    password.emplace(LoadPassword(options.password, encrypting, TerminalOf(options)));
    if (password->status != kExitSuccess) return password->status;
    if (encrypting && password->secret && !options.quiet) Tell(Say::kPasswordFormWarning);
  }

  std::int64_t total = 0;
  for (const Planned& file : plan) total += file.size;
  std::optional<RunProgress> progress;
  std::optional<toolkit::ScopedTransferObserver> observing;
  if (!options.quiet && ::isatty(STDERR_FILENO) == 1) {
    progress.emplace(STDERR_FILENO, total);
    observing.emplace(*progress);
  }

  CommandOptions each = options;
  each.batchPassword = &*password;
  int done = 0;
  int skipped = 0;
  std::int64_t before = 0;
  for (const Planned& file : plan) {
    if (file.outputExists && !options.force) {
      if (!options.quiet) Tell(Say::kBatchSkipped, {file.source, file.output});
      ++skipped;
    } else {
      if (progress) progress->StartFile(before);
      const int status =
          encrypting ? RunFileEncrypt(file.source, file.output, each) : RunFileDecrypt(file.source, file.output, each);
      ++(status == kExitSuccess ? done : failed);
    }
    before += file.size;
  }
  observing.reset();
  progress.reset();
  if (!options.quiet || failed > 0) {
    Tell(Say::kBatchSummary, {std::to_string(done), std::to_string(failed), std::to_string(skipped)});
  }
  return failed > 0 ? kExitFailure : kExitSuccess;
}

// Each file's command has its own guard; this one is for what the run does
// around them.
int GuardedBatch(FileAction action, const std::vector<std::string>& paths, const BatchChoice& choice,
                 const CommandOptions& options) {
  try {
    return RunBatch(action, paths, choice, options);
  } catch (...) {
    PrintCurrentException();
  }
  return kExitFailure;
}

}  // namespace

void DeclareFileBatchOptions(OptionList& options, BatchArguments& arguments, CommandOptions& shared, bool encrypting) {
  options.Positionals("PATH", Say::kHelpBatchPaths, arguments.paths);
  options.Flag("-r,--recursive", Say::kHelpRecursive, arguments.choice.recursive);
  options.Flag("-f,--force", Say::kHelpBatchForce, shared.force);
  options.Flag("--dry-run", Say::kHelpDryRun, arguments.choice.dryRun);
  DeclareCompat(options, shared.compat);
  DeclarePasswordOptions(options, shared.password, true, encrypting);
  DeclareQuiet(options, shared.quiet);
}

int RunEncryptFiles(const std::vector<std::string>& paths, const BatchChoice& choice, const CommandOptions& options) {
  return GuardedBatch(FileAction::kEncrypt, paths, choice, options);
}

int RunDecryptFiles(const std::vector<std::string>& paths, const BatchChoice& choice, const CommandOptions& options) {
  return GuardedBatch(FileAction::kDecrypt, paths, choice, options);
}

}  // namespace cipherdesk::cli

#include "cli/support/file_batch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <set>
#include <string_view>

#include "cli/command.h"
#include "cli/commands/commands.h"
#include "cli/support/catalog.h"
#include "cli/support/compat_option.h"
#include "cli/support/console.h"
#include "cli/support/escaped.h"
#include "cli/support/progress_line.h"
#include "cli/support/shared_options.h"
#include "cli/support/terminal.h"
#include "crypto/output_names.h"
#include "platform/kernel/atomic_file.h"
#include "platform/kernel/file_checks.h"
#include "platform/kernel/path_walk.h"
#include "platform/toolkit/transfer_observer.h"

namespace cipherdesk::cli {
namespace {

struct Planned {
  std::string source;
  std::string output;
  std::int64_t size = 0;
  bool outputExists = false;
  // The file found: the run reads it only while the source is still it.
  kernel::FileIdentity identity;
};

struct Found {
  std::string path;
  struct stat status {};
};

// What a walk takes: the files this run is for, and never our own leftovers.
[[nodiscard]] bool Wanted(FileAction action, const std::string& name) {
  if (kernel::IsTemporaryName(name)) return false;
  return action == FileAction::kDecrypt ? HasEncryptedSuffix(name) : !HasEncryptedSuffix(name);
}

[[nodiscard]] std::string Joined(const std::string& folder, const std::string& name) {
  return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

class Collector {
 public:
  Collector(FileAction action, bool recursive) : action_(action), recursive_(recursive) {}

  // A path as named on the command line: a file is taken whatever its name;
  // a folder only with -r. Links are followed as every path of a run is
  // (platform/kernel/path_walk.h).
  void Add(const std::string& path) {
    const kernel::WalkedPath walked = kernel::WalkPath(path, kernel::LastName::kFollow);
    if (walked.error != 0 || !walked.entry) {
      const std::string reason = walked.refused ? Shown(CatalogId::kForeignEntryInSharedFolder)
                                                : SystemReason(walked.error != 0 ? walked.error : ENOENT);
      PrintMessage(CatalogId::kBatchCannotOpen, {path, reason});
      ++failed_;
      return;
    }
    if (!S_ISDIR(walked.entry->st_mode)) {
      Take({path, *walked.entry});
      return;
    }
    if (!recursive_) {
      PrintMessage(CatalogId::kBatchIsFolder, {path});
      ++failed_;
      return;
    }
    Walk(walked.folder.Get(), walked.name, path);
  }

  [[nodiscard]] const std::vector<Found>& Files() const { return files_; }
  [[nodiscard]] int Failed() const { return failed_; }

 private:
  // The folder `name` in the open folder `parent`, `path` for messages: in
  // name order, its files before its subfolders. Each folder is opened from
  // the one above it and never through a link, and links, whether to files
  // or folders, are passed by: a name swapped for a link meanwhile leads
  // nowhere.
  void Walk(int parent, const std::string& name, const std::string& path) {
    const kernel::UniqueFd folder = kernel::OpenAtWithoutFollowing(parent, name.c_str(), O_RDONLY | O_DIRECTORY);
    DIR* listing = folder.Valid() ? ::fdopendir(::fcntl(folder.Get(), F_DUPFD_CLOEXEC, 0)) : nullptr;
    if (listing == nullptr) {
      PrintMessage(CatalogId::kBatchCannotWalk, {path, SystemReason(errno)});
      ++failed_;
      return;
    }
    std::vector<Found> files;
    std::vector<std::string> folders;
    errno = 0;
    while (const dirent* entry = ::readdir(listing)) {
      const std::string entryName = entry->d_name;
      struct stat status {};
      if (entryName == "." || entryName == ".." || kernel::IsTemporaryName(entryName) ||
          ::fstatat(folder.Get(), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        errno = 0;
        continue;
      }
      if (S_ISDIR(status.st_mode)) {
        folders.push_back(entryName);
      } else if (S_ISREG(status.st_mode) && Wanted(action_, entryName)) {
        files.push_back({entryName, status});
      }
      errno = 0;
    }
    const int error = errno;
    ::closedir(listing);
    if (error != 0) {
      PrintMessage(CatalogId::kBatchCannotWalk, {path, SystemReason(error)});
      ++failed_;
    }
    std::sort(files.begin(), files.end(), [](const Found& a, const Found& b) { return a.path < b.path; });
    std::sort(folders.begin(), folders.end());
    for (Found& file : files) Take({Joined(path, file.path), file.status});
    for (const std::string& sub : folders) Walk(folder.Get(), sub, Joined(path, sub));
  }

  // A file named twice, or met again in a folder also named, is worked on
  // once: the second time its output would already be there.
  void Take(Found file) {
    if (!seen_.insert({file.status.st_dev, file.status.st_ino}).second) return;
    files_.push_back(std::move(file));
  }

  FileAction action_;
  bool recursive_;
  std::vector<Found> files_;
  std::set<std::pair<dev_t, ino_t>> seen_;
  int failed_ = 0;
};

[[nodiscard]] std::vector<Planned> Plan(FileAction action, const std::vector<Found>& files) {
  std::vector<Planned> plan;
  for (const Found& file : files) {
    Planned planned{file.path, OutputName(action, file.path), 0, false, {}};
    if (S_ISREG(file.status.st_mode)) planned.size = file.status.st_size;
    planned.identity = {file.status.st_dev, file.status.st_ino};
    struct stat status {};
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

// A line of the dry run's list: names from outside escaped, as on standard
// error, so that none acts on a terminal or breaks the list's lines.
void PrintOut(const std::string& line) {
  const std::string escaped = Escaped(line);
  std::fwrite(escaped.data(), 1, escaped.size(), stdout);
  std::fputc('\n', stdout);
}

// A name as it is, for a list read by a program (xargs -0).
void PrintName(const std::string& name) { std::fwrite(name.c_str(), 1, name.size() + 1, stdout); }

int RunBatch(FileAction action, const std::vector<std::string>& paths, const BatchChoice& choice,
             const CommandOptions& options) {
  const bool encrypting = action == FileAction::kEncrypt;
  Collector collector(action, choice.recursive);
  for (const std::string& path : paths) collector.Add(path);
  const std::vector<Planned> plan = Plan(action, collector.Files());
  int failed = collector.Failed();

  if (choice.dryRun) {
    for (const Planned& file : plan) {
      const bool skipped = file.outputExists && !options.force;
      if (choice.nullSeparated) {
        if (skipped) continue;
        PrintName(file.source);
        PrintName(file.output);
      } else {
        PrintOut(Text(skipped ? CatalogId::kBatchWouldSkip : CatalogId::kBatchWouldWrite, RunLanguage(),
                      {file.source, file.output}));
      }
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
      PrintMessage(CatalogId::kCannotWriteOutput, {Shown(CatalogId::kStandardOutput), SystemReason(errno)});
      return kExitFailure;
    }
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
    if (encrypting && password->secret && !options.quiet) PrintMessage(CatalogId::kSharedKeystreamWarning);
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
      if (!options.quiet) PrintMessage(CatalogId::kBatchSkipped, {file.source, file.output});
      ++skipped;
    } else {
      if (progress) progress->StartFile(before);
      each.sourceIdentity = file.identity;
      const int status =
          encrypting ? RunFileEncrypt(file.source, file.output, each) : RunFileDecrypt(file.source, file.output, each);
      ++(status == kExitSuccess ? done : failed);
    }
    before += file.size;
  }
  observing.reset();
  progress.reset();
  if (!options.quiet || failed > 0) {
    PrintMessage(CatalogId::kBatchSummary, {std::to_string(done), std::to_string(failed), std::to_string(skipped)});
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
  options.Positionals("PATH", CatalogId::kHelpBatchPaths, arguments.paths);
  options.Flag("-r,--recursive", CatalogId::kHelpRecursive, arguments.choice.recursive);
  options.Flag("-f,--force", CatalogId::kHelpBatchForce, shared.force);
  options.Flag("--dry-run", CatalogId::kHelpDryRun, arguments.choice.dryRun);
  options.Flag("-0,--null", CatalogId::kHelpNullSeparated, arguments.choice.nullSeparated);
  DeclareCompat(options, shared.compat);
  DeclarePasswordOptions(options, shared.password, true, encrypting);
  DeclareQuiet(options, shared.quiet);
}

std::optional<UsageError> BatchContradiction(const BatchChoice& choice, std::string_view command) {
  if (choice.nullSeparated && !choice.dryRun) {
    return UsageError{UsageError::Kind::kNeedsOption, {"-0/--null", "--dry-run"}, {}, std::string(command)};
  }
  return std::nullopt;
}

int RunEncryptFiles(const std::vector<std::string>& paths, const BatchChoice& choice, const CommandOptions& options) {
  return GuardedBatch(FileAction::kEncrypt, paths, choice, options);
}

int RunDecryptFiles(const std::vector<std::string>& paths, const BatchChoice& choice, const CommandOptions& options) {
  return GuardedBatch(FileAction::kDecrypt, paths, choice, options);
}

}  // namespace cipherdesk::cli

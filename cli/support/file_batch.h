#pragma once
// encrypt-files and decrypt-files: many files in one run, as gpg's
// --encrypt-files. Each file F goes to F.EnCrypt next to it, each X.EnCrypt
// back to X (any other file named on the command line to F.DeCrypt). With -r
// folders are walked: links are not followed, temporary files of ours are
// left alone, and only the files the run is for are taken (encryption skips
// .EnCrypt files, decryption takes only them). An existing output is skipped
// unless -f. Every file's outcome is said on its own line and the run goes
// on past a failed file; a summary ends it, and the status is 1 when any
// file failed. The password is read once for the whole run; on a terminal
// one progress line covers all of it. --dry-run lists what would be written,
// names escaped as in every message (-0: raw, each ended by a zero byte).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command.h"
#include "cli/commands/commands.h"

namespace cipherdesk::cli {

struct BatchChoice {
  bool recursive = false;
  bool dryRun = false;
  // The dry run's list as names ended by zero bytes rather than lines.
  bool nullSeparated = false;
};

struct BatchArguments {
  std::vector<std::string> paths;
  BatchChoice choice;
};

// The options both commands take: their paths, -r, -f, --dry-run, and the
// single-file commands' password options, --compat and -q.
void DeclareFileBatchOptions(OptionList& options, BatchArguments& arguments, CommandOptions& shared, bool encrypting);

// -0 without --dry-run, which it shapes.
[[nodiscard]] std::optional<UsageError> BatchContradiction(const BatchChoice& choice, std::string_view command);

// What both commands' help says after the examples.

[[nodiscard]] int RunEncryptFiles(const std::vector<std::string>& paths, const BatchChoice& choice,
                                  const CommandOptions& options);
[[nodiscard]] int RunDecryptFiles(const std::vector<std::string>& paths, const BatchChoice& choice,
                                  const CommandOptions& options);

}  // namespace cipherdesk::cli

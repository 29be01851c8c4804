#include "cli/file_procedure.h"

#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "cli/command_steps.h"
#include "cli/output_policy.h"
#include "cli/progress_line.h"
#include "platform/toolkit/system_path.h"
#include "platform/toolkit/transfer_observer.h"

namespace cipherdesk::cli {
namespace {

// The name the file layer will give the file system for `path`.
std::string FileSystemName(const std::string& path) { return toolkit::SystemPath(path).value_or(path); }

bool Exists(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

}  // namespace

int RunFileProcedure(const FileCommand& command, const std::string& source, const std::string& destination,
                     const CommandOptions& options) {
  const bool sourceIsStdin = IsStandardStream(source);
  const bool destinationIsStdout = IsStandardStream(destination);
  // Paths are the file system's own bytes (main() sets the file-name code
  // page), passed on unchanged; only texts are code page 950.

  OutputFacts facts;
  facts.toStandardOutput = destinationIsStdout;
  facts.standardOutputIsTerminal = destinationIsStdout && StandardOutputIsTerminal();
  facts.destinationExists = !destinationIsStdout && Exists(FileSystemName(destination));
  facts.force = options.force;
  facts.content = command.encrypting ? OutputContent::kCiphertext : OutputContent::kBinaryPlaintext;
  if (const std::optional<Say> refusal = OutputRefusal(facts)) {
    Tell(*refusal, {destination});
    return kExitFailure;
  }

  const bool inBatch = options.batchPassword != nullptr;
  if (!inBatch) {
    if (const int usage = ApplyCompat(options.compat, command.encrypting, options.password.Given(), options.quiet)) {
      return usage;
    }
  }

  const std::string sourceName = sourceIsStdin ? Shown(Say::kStandardInput) : source;
  const std::string destinationName = destinationIsStdout ? Shown(Say::kStandardOutput) : destination;
  bool hintOnFailure = false;
  // Standard input cannot be looked at without taking the bytes from the
  // procedure, so only files are judged.
  std::optional<std::vector<std::uint8_t>> start;
  if (!command.encrypting && !sourceIsStdin) start = FirstBytes(FileSystemName(source));
  if (!command.encrypting && !sourceIsStdin &&
      !SuitsPasswordChoice(start, options.password.Given(), sourceName, hintOnFailure)) {
    return kExitFailure;
  }

  std::optional<LoadedPassword> ownPassword;
  if (!inBatch) {
    ownPassword.emplace(LoadPassword(options.password, command.encrypting, TerminalOf(options)));
    if (ownPassword->status != kExitSuccess) return ownPassword->status;
    if (command.encrypting) WarnOfPasswordForm(options, *ownPassword);
  }
  const LoadedPassword& password = inBatch ? *options.batchPassword : *ownPassword;

  ConsoleMessageBox box({sourceName, destinationName}, {options.quiet, true});
  CipherProcedures procedures(box);
  std::optional<ProgressLine> progress;
  std::optional<toolkit::ScopedTransferObserver> observing;
  if (!inBatch && !options.quiet && ::isatty(STDERR_FILENO) == 1) {
    progress.emplace(STDERR_FILENO);
    observing.emplace(*progress);
  }
  const bool done = (procedures.*command.procedure)(source.c_str(), destination.c_str(),
                                                    password.secret ? password.secret->c_str() : nullptr);
  observing.reset();
  progress.reset();  // erased before anything more is said
  if (!done && hintOnFailure) Tell(Say::kNoKeyHeaderHint);
  if (!done && !command.encrypting && !password.secret) HintAtMissingKey(start, sourceName);
  return done ? kExitSuccess : kExitFailure;
}

}  // namespace cipherdesk::cli
